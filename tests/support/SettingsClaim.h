// The build's "qor" settings (QOR_SYSCONFDIR/qor, the core's .logconf above
// all) are one for the whole test tree: every kit a test starts reads them,
// and a few tests write them. Under scripts/test.sh ctest hands each test
// that reads them one slot of the resource qor_settings and each that writes
// them every slot (tests/CMakeLists.txt), so no reader runs beside a writer;
// where it may, test.sh gives a writer a private copy instead, and one slot.
#pragma once

namespace test_support {

// Fails the running test when ctest allocates resources and gave it no slot
// of qor_settings: a test that starts the kit without a claim would read
// settings another test is writing. Without allocation (a plain ctest run,
// the program run by hand) there is nothing to check.
void ExpectSettingsClaim();

}  // namespace test_support
