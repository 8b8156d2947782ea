// Sizes and offsets of the records that cross a module boundary or reach a
// file, printed and checked against the fixed layout of the architecture
// built for: the 32-bit x86 kit the cash registers load (pointers and the
// interfaces' "long" 4 bytes, a 64-bit integer aligned to 4 inside a record)
// and the 64-bit x86 build the tests also run on.
#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "connection_settings.h"
#include "std_property.h"
#include "xml_interface.h"
#include "zip_archive.h"

namespace {

constexpr bool kI686 = sizeof(void*) == 4;

struct CField
{
    const char* name;
    std::size_t offset;
    std::size_t size;
    std::size_t i686Offset;
    std::size_t x8664Offset;
    std::size_t width;  // the width the record fixes, the same on both
};

struct CRecord
{
    const char* name;
    std::size_t size;
    std::size_t i686Size;
    std::size_t x8664Size;
    std::vector<CField> fields;
};

#define QOR_FIELD(record, field, i686, x8664, width)                               \
    CField                                                                         \
    {                                                                              \
#field, offsetof(record, field), sizeof(record::field), i686, x8664, width \
    }

using loyalty::ConnectionSettings;
using UnixAttrs = cslib::CZipArchive::UnixAttrs;

const std::size_t kPointer = sizeof(void*);

const std::vector<CRecord> kRecords = {
    // The core's settings handed to the batch uploader: int, text pointers
    // and a 64-bit partner identifier, in this order.
    {"loyalty::ConnectionSettings",
     sizeof(ConnectionSettings),
     60,
     112,
     {QOR_FIELD(ConnectionSettings, UploadTimeLimit, 0, 0, 4),
      QOR_FIELD(ConnectionSettings, ConnectionString, 4, 8, kPointer),
      QOR_FIELD(ConnectionSettings, ConnectTimeout, 8, 16, 4),
      QOR_FIELD(ConnectionSettings, CertFilePath, 12, 24, kPointer),
      QOR_FIELD(ConnectionSettings, KeyFilePath, 16, 32, kPointer),
      QOR_FIELD(ConnectionSettings, KeyPassword, 20, 40, kPointer),
      QOR_FIELD(ConnectionSettings, Terminal, 24, 48, kPointer),
      QOR_FIELD(ConnectionSettings, Location, 28, 56, kPointer), QOR_FIELD(ConnectionSettings, PartnerID, 32, 64, 8),
      QOR_FIELD(ConnectionSettings, Reserved, 40, 72, 4), QOR_FIELD(ConnectionSettings, ProxyHost, 44, 80, kPointer),
      QOR_FIELD(ConnectionSettings, ProxyPort, 48, 88, 4), QOR_FIELD(ConnectionSettings, ProxyUserId, 52, 96, kPointer),
      QOR_FIELD(ConnectionSettings, ProxyUserPassword, 56, 104, kPointer)}},
    // The zip entries' Unix extra field: 16 bytes whatever the platform.
    {"cslib::CZipArchive::UnixAttrs",
     sizeof(UnixAttrs),
     16,
     16,
     {QOR_FIELD(UnixAttrs, headerId, 0, 0, 2), QOR_FIELD(UnixAttrs, dataSize, 2, 2, 2),
      QOR_FIELD(UnixAttrs, accessTime, 4, 4, 4), QOR_FIELD(UnixAttrs, modificationTime, 8, 8, 4),
      QOR_FIELD(UnixAttrs, userId, 12, 12, 2), QOR_FIELD(UnixAttrs, groupId, 14, 14, 2)}},
};

// The record's name in the test's name and messages.
void PrintTo(const CRecord& record, std::ostream* out)
{
    *out << record.name;
}

class RecordLayout : public ::testing::TestWithParam<CRecord>
{};

TEST_P(RecordLayout, HasTheFixedSizeAndOffsets)
{
    const CRecord& record = GetParam();
    std::cout << record.name << ": " << record.size << " bytes (" << (kI686 ? "i686" : "x86-64") << ")\n";
    EXPECT_EQ(kI686 ? record.i686Size : record.x8664Size, record.size);
    for (const CField& field : record.fields) {
        std::cout << "  " << std::left << std::setw(20) << field.name << " offset " << std::setw(3) << field.offset
                  << " size " << field.size << "\n";
        EXPECT_EQ(kI686 ? field.i686Offset : field.x8664Offset, field.offset) << field.name;
        EXPECT_EQ(field.width, field.size) << field.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Records, RecordLayout, ::testing::ValuesIn(kRecords),
                         [](const ::testing::TestParamInfo<CRecord>& info) {
                             std::string name = info.param.name;
                             return name.substr(name.rfind(':') + 1);
                         });

// The record's integers have the types the record fixes, not the platform's
// long: the partner identifier is 64-bit signed everywhere.
TEST(ConnectionSettingsRecord, PartnerIdIsSigned64Bit)
{
    EXPECT_TRUE(std::is_signed<decltype(ConnectionSettings::PartnerID)>::value);
    EXPECT_EQ(8u, sizeof(ConnectionSettings::PartnerID));
    EXPECT_EQ(4u, sizeof(ConnectionSettings::ProxyPort));
}

// The interfaces' "long" is 32 bits on every platform: the property, and the
// XML document's getter and setter that carry it between modules.
TEST(InterfaceLong, Is32BitOnEveryPlatform)
{
    EXPECT_TRUE((
        std::is_same<std::int32_t, std::remove_cv_t<std::remove_reference_t<ulmarsh::CLongProperty::GetType>>>::value));
    EXPECT_TRUE((std::is_same<void (ulmarsh::IXml::*)(const char*, const std::int32_t*),
                              decltype(&ulmarsh::IXml::SetLong)>::value));
    EXPECT_TRUE((std::is_same<const char* (ulmarsh::IXml::*)(const char*, std::int32_t*),
                              decltype(&ulmarsh::IXml::GetLong)>::value));
}

}  // namespace
