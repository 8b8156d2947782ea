// The round-trip check every module's tests run over their whole class map:
// a property that a class's XML form or copy forgets fails here.
//
//   const std::vector<test_support::ClassRow> rows = {
//       {CPaymentItem::TypeId, ulmarsh::kPropertySet | ulmarsh::kClonable | ulmarsh::kXmlForm},
//       ...};
//   test_support::CFrameworkFactory factory;  // plus the module's classes
//   test_support::ExpectRoundTrips(*factory, rows);
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "class_forms.h"
#include "factory.h"

namespace test_support {

// One row of a class map: the class's type identifier and what it offers
// (ulmarsh::ClassForms), as the module's class table states it.
struct ClassRow
{
    const char* typeId;
    unsigned forms;
};

// Creates row's class through factory by its type identifier (OnCreate run,
// as a configured object gets it) and checks that it answers exactly the
// forms its row names. Then, as far as those forms go: sets every property
// through its property set to a value other than its start value (a child
// object for an empty child-object property, made of the first class of
// classMap or of the built-in classes that answers the property's
// interface; entries for a collection, pairs for a pair list); saves it with
// SaveObjectToXml, restores it into a fresh object with RestoreObjectFromXml
// and compares the two property by property, down into children and
// embedded parts; clones it and compares the clone. The failure names the
// class and the property.
//
// A child without an XML form of its own is not expected back from XML (a
// saved form has no place for it). childClasses names, by property name, the
// class (type identifier) to make for an empty child-object property and for
// the entries of a collection the property holds, where a hand-written form
// takes only entries of one kind; the entries are filled too. Elsewhere an
// empty child is made of the first class that answers its interface and a
// collection gets a collection as its entry.
typedef std::map<std::string, const char*> ChildClasses;

::testing::AssertionResult RoundTrip(ulmarsh::CFactory& factory, const ClassRow& row,
                                     const std::vector<ClassRow>& classMap = {}, const ChildClasses& childClasses = {});

// RoundTrip of every row of classMap, each failure reported.
void ExpectRoundTrips(ulmarsh::CFactory& factory, const std::vector<ClassRow>& classMap,
                      const ChildClasses& childClasses = {});

// The framework's built-in classes as rows (builtin_creators.def).
std::vector<ClassRow> BuiltinClassRows();

}  // namespace test_support
