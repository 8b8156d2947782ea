// ConnectionSettings: the core's connection settings as the batch uploader
// receives them.
#pragma once

#include "connection_setting_kinds.h"

namespace loyalty {

// Filled by the core from its kept settings whenever the background upload
// is started or a flush is run. The texts point at the core's own strings:
// the uploader copies them at once and keeps no pointer. A plain record
// passed by pointer between modules, so the field order is fixed: the rows'
// order in connection_settings.def.
struct ConnectionSettings
{
#define CONNECTION_RECORD_FIELD(kind, name) setting_kinds::kind::Field name;
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) \
    setting_kinds::kind::Field name;
#include "connection_settings.def"
};

}  // namespace loyalty
