// What a creatable class offers besides being created, as its module's class
// table states it. The tests' round-trip check holds every class to its row:
// a form the row names must work, and a class must not offer one its row
// leaves out.
#pragma once

namespace ulmarsh {

enum ClassForms : unsigned
{
    kCreateOnly = 0,
    // Answers "ulmarsh::IPropertySet" (and so "ulmarsh::IClonable").
    kPropertySet = 1,
    // Answers "ulmarsh::IClonable".
    kClonable = 2,
    // Answers "ulmarsh::ISerializible2Xml": the factory saves and restores it.
    kXmlForm = 4,
};

}  // namespace ulmarsh
