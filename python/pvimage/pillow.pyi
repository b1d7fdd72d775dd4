# The types of pvimage.pillow. Debian's Pillow ships no types, so to a type
# checker the plugin class is what Pillow's untyped ImageFile.ImageFile is.
from typing import Any

__all__ = ["QbxImageFile", "register"]

QbxImageFile: Any

def register() -> None: ...
