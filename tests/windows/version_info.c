/* Prints what Explorer's Details tab shows of a Windows binary, read the way
 * Explorer reads it (GetFileVersionInfo): one NAME=VALUE line for each of
 * FileVersion, FileDescription, ProductName and ProductVersion, from the
 * US English, Unicode block. tests/windows/zip_test.sh runs it on the
 * packaged binaries. Usage: version_info FILE */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int main(int argc, char **argv) {
    static const char *const kNames[] = {"FileVersion", "FileDescription", "ProductName", "ProductVersion"};
    DWORD ignored = 0, size;
    void *block;
    size_t i;

    if (argc != 2) {
        fprintf(stderr, "usage: version_info FILE\n");
        return 2;
    }
    size = GetFileVersionInfoSizeA(argv[1], &ignored);
    if (size == 0) {
        fprintf(stderr, "%s has no version resource (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    block = malloc(size);
    if (block == NULL || !GetFileVersionInfoA(argv[1], 0, size, block)) {
        fprintf(stderr, "cannot read the version resource of %s\n", argv[1]);
        return 1;
    }
    for (i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
        char path[64];
        char *value = NULL;
        UINT length = 0;
        snprintf(path, sizeof path, "\\StringFileInfo\\040904b0\\%s", kNames[i]);
        if (VerQueryValueA(block, path, (void **)&value, &length) && length > 0) printf("%s=%s\n", kNames[i], value);
    }
    free(block);
    return 0;
}
