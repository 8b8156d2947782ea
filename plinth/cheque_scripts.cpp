#include "cheque_scripts.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>

#include "log_levels.h"

namespace {

// The helpers scripts never see by name: the class of the objects they get.
const char kHelpers[] = R"(
import sys
_later = object()  # what a top object's "xml" holds until the script reads it

# A script must not wait for the cash register's console.
sys.stdin = None


class KitObject:
    """A kit object handed to a cheque script, read-only: its properties are
    attributes named as in its XML form, nested objects are KitObjects and
    collections are tuples."""

    __slots__ = ('__fields', '__text')  # set by the kit: a read-only mapping,
    # for a top object the maker of its "xml", which then puts it in place.

    def __getattr__(self, name, _later=_later):
        # The raises stay on the lines the logged tracebacks have named.
        try:
            value = self.__fields[name]
            return self.__text() if value is _later else value
        except KeyError:
            raise AttributeError(name) from None

    def __setattr__(self, name, value):
        raise AttributeError('объект только для чтения')

    def __delattr__(self, name):
        raise AttributeError('объект только для чтения')

    def __dir__(self):
        return list(self.__fields)

    def __repr__(self):
        return '<KitObject %s>' % ', '.join(self.__fields)
)";

// A top object's text maker: its form and its fields, into which the text
// goes once printed.
struct CLaterText
{
    std::shared_ptr<const CFormElement> form;
    PyObject* fields;  // owned
    PyObject* key;     // "xml", owned
};

const char kLaterTextName[] = "plinth.LaterText";

void FreeLaterText(PyObject* capsule)
{
    auto* later = static_cast<CLaterText*>(PyCapsule_GetPointer(capsule, kLaterTextName));
    if (later == nullptr) return;
    Py_XDECREF(later->fields);
    Py_XDECREF(later->key);
    delete later;
}

PyObject* MakeLaterText(PyObject* capsule, PyObject* /*unused*/)
{
    auto* later = static_cast<CLaterText*>(PyCapsule_GetPointer(capsule, kLaterTextName));
    if (later == nullptr) return nullptr;
    std::string text;
    try {
        text = PrintDocument(*later->form);
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }
    CPyRef value(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
    if (!value || PyDict_SetItem(later->fields, later->key, value.Get()) < 0) return nullptr;
    return value.Release();
}

PyMethodDef kLaterTextMethod = {"xml", MakeLaterText, METH_NOARGS, nullptr};

// Values shorter than this are no data worth hiding, and masking them would
// garble ordinary words and numbers of the message.
const size_t kShortestSecret = 3;

// The file's bytes; ok false when it cannot be opened or read.
std::string ReadFile(const std::string& path, bool& ok)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (file.is_open()) text << file.rdbuf();
    ok = file.is_open() && !file.bad();
    return text.str();
}

std::string Utf8Of(PyObject* text)
{
    Py_ssize_t size = 0;
    const char* data = text != nullptr ? PyUnicode_AsUTF8AndSize(text, &size) : nullptr;
    if (data == nullptr) {
        PyErr_Clear();
        return "?";
    }
    return std::string(data, static_cast<size_t>(size));
}

// str(object), "?" when that fails.
std::string TextOf(PyObject* object)
{
    CPyRef text(object != nullptr ? PyObject_Str(object) : nullptr);
    return Utf8Of(text.Get());
}

void Mask(std::string& text, std::vector<std::string> secrets)
{
    // Longest first, so that a value inside another does not leave the rest.
    std::sort(secrets.begin(), secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& secret : secrets) {
        if (secret.size() < kShortestSecret) break;
        for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
    }
}

}  // namespace

CChequeScripts::CChequeScripts()
{
    CPyRef globals(PyDict_New());
    if (!globals || PyDict_SetItemString(globals.Get(), "__builtins__", PyEval_GetBuiltins()) < 0) {
        PyErr_Clear();
        throw std::runtime_error("не удалось создать пространство имён Python");
    }
    CPyRef done(PyRun_String(kHelpers, Py_file_input, globals.Get(), globals.Get()));
    m_kitObject = CPyRef(PyDict_GetItemString(globals.Get(), "KitObject"));
    Py_XINCREF(m_kitObject.Get());
    m_later = CPyRef(PyDict_GetItemString(globals.Get(), "_later"));
    Py_XINCREF(m_later.Get());
    if (m_kitObject && PyType_Check(m_kitObject.Get())) {
        m_fieldsSlot = CPyRef(PyObject_GetAttrString(m_kitObject.Get(), "_KitObject__fields"));
        m_textSlot = CPyRef(PyObject_GetAttrString(m_kitObject.Get(), "_KitObject__text"));
    }
    const auto settable = [](const CPyRef& slot) { return slot && Py_TYPE(slot.Get())->tp_descr_set != nullptr; };
    m_interfaceIdKey = CPyRef(PyUnicode_InternFromString("interface_id"));
    m_typeNameKey = CPyRef(PyUnicode_InternFromString("type_name"));
    m_xmlKey = CPyRef(PyUnicode_InternFromString("xml"));
    CPyRef traceback(PyImport_ImportModule("traceback"));
    if (traceback) m_formatTraceback = CPyRef(PyObject_GetAttrString(traceback.Get(), "format_tb"));
    if (!done || !settable(m_fieldsSlot) || !settable(m_textSlot) || !m_later || !m_interfaceIdKey || !m_typeNameKey ||
        !m_xmlKey || !m_formatTraceback) {
        const std::string why = TakeException({});
        throw std::runtime_error("не удалось подготовить объекты Python: " + why);
    }
}

CChequeScripts::~CChequeScripts() {}

std::string CChequeScripts::TakeException(const std::vector<std::string>& secrets)
{
    PyObject* rawType = nullptr;
    PyObject* rawValue = nullptr;
    PyObject* rawTraceback = nullptr;
    PyErr_Fetch(&rawType, &rawValue, &rawTraceback);
    PyErr_NormalizeException(&rawType, &rawValue, &rawTraceback);
    CPyRef type(rawType), value(rawValue), traceback(rawTraceback);
    if (!type) return "нет сведений об ошибке";

    std::string message = TextOf(value.Get());
    Mask(message, secrets);
    const char* name = PyExceptionClass_Check(type.Get()) ? PyExceptionClass_Name(type.Get()) : "?";
    std::string text = std::string(name) + ": " + message;
    if (traceback && m_formatTraceback) {
        // The frames name files, lines and code, never values.
        CPyRef lines(PyObject_CallOneArg(m_formatTraceback.Get(), traceback.Get()));
        if (lines && PyList_Check(lines.Get())) {
            text += "\nTraceback (most recent call last):\n";
            for (Py_ssize_t i = 0; i < PyList_GET_SIZE(lines.Get()); ++i)
                text += Utf8Of(PyList_GET_ITEM(lines.Get(), i));
        }
        PyErr_Clear();
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

PyObject* CChequeScripts::Script(const std::string& path, CScriptResult& result)
{
    auto loaded = m_scripts.find(path);
    if (loaded != m_scripts.end()) return loaded->second.Get();

    result.logLevel = ulmarsh::LOG_ERR;
    bool read = false;
    const std::string source = ReadFile(path, read);
    if (!read) {
        result.logText = "Не удалось прочитать файл скрипта " + path;
        return nullptr;
    }
    // The module is kept here only, not in sys.modules: each path its own.
    CPyRef module(PyModule_New("script"));
    PyObject* globals = module ? PyModule_GetDict(module.Get()) : nullptr;
    CPyRef file(PyUnicode_DecodeFSDefault(path.c_str()));
    bool ok = globals != nullptr && file && PyDict_SetItemString(globals, "__file__", file.Get()) == 0 &&
              PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins()) == 0;
    if (ok) {
        CPyRef code(Py_CompileString(source.c_str(), path.c_str(), Py_file_input));
        CPyRef done(code ? PyEval_EvalCode(code.Get(), globals, globals) : nullptr);
        ok = static_cast<bool>(done);
    }
    if (!ok) {
        result.logText = "Ошибка при загрузке скрипта " + path + ": " + TakeException({});
        return nullptr;
    }
    return m_scripts.emplace(path, std::move(module)).first->second.Get();
}

struct CChequeScripts::CMaker
{
    typedef CPyRef Value;

    CChequeScripts& scripts;

    static bool Made(const Value& value) { return static_cast<bool>(value); }

    static Value Text(const std::string& text)
    {
        return CPyRef(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
    }

    Value Object(const CFormElement& data)
    {
        CPyRef fields(PyDict_New());
        if (!fields || !ReadScriptFields(*this, data, fields)) return CPyRef();
        return scripts.NewKitObject(fields.Get(), nullptr);
    }

    static Value List(std::vector<Value>& items)
    {
        CPyRef list(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
        for (size_t i = 0; list && i < items.size(); ++i)
            PyTuple_SET_ITEM(list.Get(), static_cast<Py_ssize_t>(i), items[i].Release());
        return list;
    }

    // The key is asked for after the value, whose own keys may renew the
    // cache.
    bool Add(CPyRef& fields, const std::string& name, Value&& value)
    {
        PyObject* key = scripts.Key(name);
        return key != nullptr && PyDict_SetItem(fields.Get(), key, value.Get()) == 0;
    }
};

PyObject* CChequeScripts::Key(const std::string& name)
{
    auto known = m_keys.find(name);
    if (known != m_keys.end()) return known->second.Get();
    PyObject* key = PyUnicode_FromString(name.c_str());
    if (key == nullptr) return nullptr;
    PyUnicode_InternInPlace(&key);
    // The names are the forms' own, a few dozen; a bound keeps odd forms
    // from growing the cache.
    const size_t kMostKeys = 4096;
    if (m_keys.size() >= kMostKeys) m_keys.clear();
    return m_keys.emplace(name, CPyRef(key)).first->second.Get();
}

CPyRef CChequeScripts::ToPython(const CScriptObject& object)
{
    CPyRef fields(PyDict_New());
    if (!fields) return CPyRef();
    CMaker values{*this};
    if (object.form != nullptr && !ReadScriptFields(values, ScriptDataOf(*object.form), fields)) return CPyRef();
    // Set last: these names win over properties of the same names.
    const std::pair<PyObject*, const std::string*> own[] = {{m_interfaceIdKey.Get(), &object.interfaceId},
                                                            {m_typeNameKey.Get(), &object.typeName}};
    for (const auto& entry : own) {
        CPyRef value(
            PyUnicode_DecodeUTF8(entry.second->data(), static_cast<Py_ssize_t>(entry.second->size()), "replace"));
        if (!value || PyDict_SetItem(fields.Get(), entry.first, value.Get()) < 0) return CPyRef();
    }
    PyObject* xml = m_xmlKey.Get();
    if (object.form == nullptr) {
        CPyRef empty(PyUnicode_New(0, 0));
        if (!empty || PyDict_SetItem(fields.Get(), xml, empty.Get()) < 0) return CPyRef();
        return NewKitObject(fields.Get(), nullptr);
    }
    // The text is printed when the script reads it, most scripts never do.
    if (PyDict_SetItem(fields.Get(), xml, m_later.Get()) < 0) return CPyRef();
    auto* later = new CLaterText{object.form, Py_NewRef(fields.Get()), Py_NewRef(xml)};
    CPyRef capsule(PyCapsule_New(later, kLaterTextName, FreeLaterText));
    if (!capsule) {
        Py_DECREF(later->fields);
        Py_DECREF(later->key);
        delete later;
        return CPyRef();
    }
    CPyRef text(PyCFunction_New(&kLaterTextMethod, capsule.Get()));
    if (!text) return CPyRef();
    return NewKitObject(fields.Get(), text.Get());
}

CPyRef CChequeScripts::NewKitObject(PyObject* fields, PyObject* text)
{
    // Made and filled here, as the class's own __new__ would make it: a
    // Python __init__ would cost more than all the rest of the object.
    auto* type = reinterpret_cast<PyTypeObject*>(m_kitObject.Get());
    CPyRef object(type->tp_alloc(type, 0));
    CPyRef proxy(object ? PyDictProxy_New(fields) : nullptr);
    if (!proxy || Py_TYPE(m_fieldsSlot.Get())->tp_descr_set(m_fieldsSlot.Get(), object.Get(), proxy.Get()) < 0)
        return CPyRef();
    if (text != nullptr && Py_TYPE(m_textSlot.Get())->tp_descr_set(m_textSlot.Get(), object.Get(), text) < 0)
        return CPyRef();
    return object;
}

CScriptResult CChequeScripts::Build(const std::string& path, const std::string& function, const CScriptObject* request,
                                    const CScriptObject* response, bool succeeded)
{
    CScriptResult result;
    PyObject* script = Script(path, result);
    if (script == nullptr) return result;

    // Named only in a log line, which a built cheque does not write.
    const auto where = [&] { return "функция " + function + " скрипта " + path; };
    CPyRef callable(PyObject_GetAttrString(script, function.c_str()));
    if (!callable || !PyCallable_Check(callable.Get())) {
        PyErr_Clear();
        result.logLevel = ulmarsh::LOG_WAR;
        result.logText = "В скрипте " + path + " нет функции " + function;
        return result;
    }

    CPyRef arguments[2];
    const CScriptObject* objects[2] = {request, response};
    for (int i = 0; i < 2; ++i)
        arguments[i] = objects[i] != nullptr ? ToPython(*objects[i]) : CPyRef(Py_NewRef(Py_None));
    // What the objects hold, masked in an exception's text: gathered only
    // when there is one.
    const auto secrets = [&objects] {
        std::vector<std::string> texts;
        for (const CScriptObject* object : objects) {
            if (object != nullptr) object->CollectTexts(texts);
        }
        return texts;
    };
    CPyRef returned;
    if (arguments[0] && arguments[1])
        returned = CPyRef(PyObject_CallFunctionObjArgs(callable.Get(), arguments[0].Get(), arguments[1].Get(),
                                                       succeeded ? Py_True : Py_False, nullptr));
    if (!returned) {
        result.logLevel = ulmarsh::LOG_ERR;
        result.logText = "Ошибка: " + where() + ": " + TakeException(secrets());
        return result;
    }
    if (returned.Get() == Py_None) {
        result.logLevel = ulmarsh::LOG_INF;
        result.logText = where() + " не построила чек";
        return result;
    }
    if (!PyUnicode_Check(returned.Get())) {
        result.logLevel = ulmarsh::LOG_WAR;
        result.logText = where() + " вернула не текст, а " + Py_TYPE(returned.Get())->tp_name;
        return result;
    }
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(returned.Get(), &size);
    if (text == nullptr) {
        result.logLevel = ulmarsh::LOG_ERR;
        result.logText = "Ошибка: " + where() + ": " + TakeException(secrets());
        return result;
    }
    result.built = true;
    result.text.assign(text, static_cast<size_t>(size));
    return result;
}
