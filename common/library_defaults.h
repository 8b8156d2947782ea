// The libraries the kit uses, set as the kit's own and never from the
// environment of whoever runs it: the kit reads no environment variable but
// those its settings name (docs/security.md lists what a library still
// reads on its own).
#pragma once

// OpenSSL loads no configuration file (OPENSSL_CONF, nor its default
// openssl.cnf), which would set the kit's TLS protocols, ciphers, providers
// and engines; log4cplus says its own warnings and errors and no debugging
// lines, whatever LOG4CPLUS_LOGLOG_QUIETMODE and LOG4CPLUS_LOGLOG_DEBUGENABLED
// say. Called first at every entry of the kit (a module's query_interface,
// liblinqor's, a program's main), before any OpenSSL or log4cplus call:
// OpenSSL keeps the first initialisation in the process, so a host that
// loaded a configuration of its own before it loaded the kit keeps it.
// Costs one check after the first call.
void UseLibraryDefaults();
