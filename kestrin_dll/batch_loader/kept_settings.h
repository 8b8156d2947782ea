// The connection settings as the core and the batch uploader keep them
// (connection_settings.def): the record's, with their texts owned, and the
// uploader's own.
#pragma once

#include "connection_settings.h"

namespace loyalty {

// The settings of a loyalty::ConnectionSettings, texts in owned strings.
struct CKeptSettings
{
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) \
    setting_kinds::kind::Kept name = {};
#include "connection_settings.def"
};

// kept takes record's settings (NULL texts as "").
inline void KeepSettings(const ConnectionSettings& record, CKeptSettings& kept)
{
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) \
    kept.name = setting_kinds::kind::Keep(record.name);
#include "connection_settings.def"
}

// record's settings from kept, its texts pointing into kept; its other
// fields stay.
inline void PointAtKept(const CKeptSettings& kept, ConnectionSettings& record)
{
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) \
    record.name = setting_kinds::kind::Give(kept.name);
#include "connection_settings.def"
}

// The settings outside the record, which the batch uploader sets itself for
// each pass.
struct COwnSettings
{
#define CONNECTION_SETTING_UNRECORDED(kind, name, stored, forwarded, result, logged, listed, configured, applied, \
                                      uploaded)                                                                   \
    setting_kinds::kind::Field name;
#include "connection_settings.def"
};

}  // namespace loyalty
