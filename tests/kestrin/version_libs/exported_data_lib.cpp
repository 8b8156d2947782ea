// A library that tells its version only through exported variables.
extern "C"
{
    __attribute__((visibility("default"))) int VersionMajor = 1;
    __attribute__((visibility("default"))) int VersionMinor = 17;
    __attribute__((visibility("default"))) int VersionBuild = 2231;
}
