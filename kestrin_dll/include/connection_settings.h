// ConnectionSettings: the core's connection settings as the batch uploader
// receives them.
#pragma once

namespace loyalty {

// Filled by the core from its kept settings whenever the background upload
// is started or a flush is run. The texts point at the core's own strings:
// the uploader copies them at once and keeps no pointer. A plain record
// passed by pointer between modules, so the field order is fixed.
struct ConnectionSettings
{
    int UploadTimeLimit;  // seconds one pass may last (the core's FlushTimeout)
    const char* ConnectionString;
    int ConnectTimeout;  // seconds
    const char* CertFilePath;
    const char* KeyFilePath;
    const char* KeyPassword;
    const char* Terminal;
    const char* Location;
    long long PartnerID;
    int Reserved;  // the core sets 100; read by nobody
    const char* ProxyHost;
    int ProxyPort;
    const char* ProxyUserId;
    const char* ProxyUserPassword;
};

}  // namespace loyalty
