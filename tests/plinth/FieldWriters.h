// Python helpers of the script tests: _fields(o) writes every field of a
// kit object, nested ones included, in the order dir() lists them, each
// read through getattr: texts quoted, collections in [], objects in {}.
#pragma once

#define QOR_TEST_FIELD_WRITERS                                               \
    "def _value(v):\n"                                                       \
    "    if isinstance(v, str):\n"                                           \
    "        return \"'\" + v + \"'\"\n"                                     \
    "    if isinstance(v, tuple):\n"                                         \
    "        return '[' + ''.join(_value(item) + ',' for item in v) + ']'\n" \
    "    return '{' + _fields(v) + '}'\n"                                    \
    "def _fields(o):\n"                                                      \
    "    return ''.join(name + '=' + _value(getattr(o, name)) + ';' for name in o.__dir__())\n"
