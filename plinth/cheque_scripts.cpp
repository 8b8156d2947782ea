/*
 * Runs functions from Python script files and reduces each outcome to a CScriptResult: the cheque
 * text, or one line to log. Build takes the module from Script, wraps the request and response
 * through CKitObjects and calls the function; an exception from loading or calling it becomes text
 * in TakeException. Loaded modules stay in m_scripts, so a script's global variables keep their
 * values from one cheque to the next. The work needs the GIL, which CInterpreter::Run takes before
 * it hands this object to a job.
 */
#include "cheque_scripts.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "log_levels.h"

namespace {

// The helpers scripts never see by name: the class of the objects they get.
const char kHelpers[] = R"(
import sys
_later = object()  # what a field holds until the script first reads it

# A script must not wait for the cash register's console.
sys.stdin = None


class KitObject:
    """A kit object handed to a cheque script, read-only: its properties are
    attributes named as in its XML form, nested objects are KitObjects and
    collections are tuples."""

    __slots__ = ('__fields', '__make')  # set by the kit: a read-only mapping,
    # and the maker of the fields it marks, which puts each made in place.

    def __getattr__(self, name, _later=_later):
        # The raises stay on the lines the logged tracebacks have named.
        try:
            value = self.__fields[name]
            return self.__make(name) if value is _later else value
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

// Values shorter than this are no data worth hiding, and masking them would
// garble ordinary words and numbers of the message.
const size_t kShortestSecret = 3;

// The file's bytes; ok false when it cannot be opened or read.
std::string ReadFile(const std::string& path, bool& ok)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // An empty file inserts no characters, which sets failbit on text and not on file, so it still
    // counts as read. Build then reports the function as absent, not the file as unreadable.
    if (file.is_open()) text << file.rdbuf();
    ok = file.is_open() && !file.bad();
    return text.str();
}

// Gives "?" for NULL and for a str with no UTF-8 form, such as one holding a lone surrogate.
std::string Utf8Of(PyObject* text)
{
    Py_ssize_t size = 0;
    const char* data = text != nullptr ? PyUnicode_AsUTF8AndSize(text, &size) : nullptr;
    if (data == nullptr) {
        // A failed conversion, or the failed call that left text NULL, may have an error pending;
        // left set, it would surface in some unrelated later Python call.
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

// Sizes are in bytes: "12" stays as it is, while two Cyrillic letters, 4 bytes in UTF-8, are
// masked. The vector is taken by value because it is sorted here.
void Mask(std::string& text, std::vector<std::string> secrets)
{
    // Longest first, so that a value inside another does not leave the rest.
    std::sort(secrets.begin(), secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    // With secrets "123" and "1234567", "no. 1234567" becomes "no. ***"; taking "123" first would
    // leave "no. ***4567".
    for (const std::string& secret : secrets) {
        // The order is descending, so the secrets after this one are too short as well.
        if (secret.size() < kShortestSecret) break;
        // The search resumes 3 bytes on, past the "***" just written; from the same place, a
        // secret that is itself "***" would be found forever.
        for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
    }
}

}  // namespace

// Runs kHelpers in a private namespace, from which CKitObjects::Create picks the class and the
// "_later" marker. The namespace's own reference may go afterwards, as the class's functions keep
// it alive.
CChequeScripts::CChequeScripts()
{
    CPyRef globals(PyDict_New());
    if (!globals || PyDict_SetItemString(globals.Get(), "__builtins__", PyEval_GetBuiltins()) < 0) {
        PyErr_Clear();
        throw std::runtime_error("не удалось создать пространство имён Python");
    }
    CPyRef done(PyRun_String(kHelpers, Py_file_input, globals.Get(), globals.Get()));
    if (done) m_objects = CKitObjects::Create(globals.Get());
    // Each step runs only if the one before it succeeded, so the single check below catches a
    // failure of any of them with its exception still pending.
    CPyRef traceback(m_objects != nullptr ? PyImport_ImportModule("traceback") : nullptr);
    if (traceback) m_formatTraceback = CPyRef(PyObject_GetAttrString(traceback.Get(), "format_tb"));
    if (!m_formatTraceback) {
        const std::string why = TakeException({});
        throw std::runtime_error("не удалось подготовить объекты Python: " + why);
    }
}

// The members drop Python references here, so the interpreter must still be up and the GIL held;
// CInterpreter::ThreadMain resets this object before it finalises Python.
CChequeScripts::~CChequeScripts() {}

std::string CChequeScripts::TakeException(const std::vector<std::string>& secrets)
{
    PyObject* rawType = nullptr;
    PyObject* rawValue = nullptr;
    PyObject* rawTraceback = nullptr;
    // Fetching clears the error indicator and hands over the three references, which the CPyRefs
    // below then own.
    PyErr_Fetch(&rawType, &rawValue, &rawTraceback);
    // The value may still be NULL or a bare argument instead of an exception object. Normalising
    // can replace all three pointers, so they are wrapped only afterwards.
    PyErr_NormalizeException(&rawType, &rawValue, &rawTraceback);
    CPyRef type(rawType), value(rawValue), traceback(rawTraceback);
    if (!type) return "нет сведений об ошибке";

    std::string message = TextOf(value.Get());
    Mask(message, secrets);
    const char* name = PyExceptionClass_Check(type.Get()) ? PyExceptionClass_Name(type.Get()) : "?";
    std::string text = std::string(name) + ": " + message;
    // m_formatTraceback is still empty when the constructor reports its own failure; the text is
    // then only the type and message.
    if (traceback && m_formatTraceback) {
        // The frames name files, lines and code, never values.
        CPyRef lines(PyObject_CallOneArg(m_formatTraceback.Get(), traceback.Get()));
        if (lines && PyList_Check(lines.Get())) {
            text += "\nTraceback (most recent call last):\n";
            for (Py_ssize_t i = 0; i < PyList_GET_SIZE(lines.Get()); ++i)
                text += Utf8Of(PyList_GET_ITEM(lines.Get(), i));
        }
        // A failure of format_tb itself costs only the traceback; the message is kept.
        PyErr_Clear();
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The pointer is borrowed from m_scripts, whose entries are not removed while this object lives. A
// loaded file is not read again, so later edits to it go unnoticed.
PyObject* CChequeScripts::Script(const std::string& path, CScriptResult& result)
{
    auto loaded = m_scripts.find(path);
    if (loaded != m_scripts.end()) return loaded->second.Get();

    // Set ahead for the failures below. A successful load leaves it in place, which does no harm,
    // since logLevel counts only when nothing was built and Build's later exits set their own.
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
        // The path given here is the file name that traceback frames show.
        CPyRef code(Py_CompileString(source.c_str(), path.c_str(), Py_file_input));
        // One dictionary serves as globals and locals, so the functions the script defines become
        // attributes of the module, where Build looks them up. The module's name is "script", so a
        // block under a "__main__" test does not run.
        CPyRef done(code ? PyEval_EvalCode(code.Get(), globals, globals) : nullptr);
        ok = static_cast<bool>(done);
    }
    if (!ok) {
        result.logText = "Ошибка при загрузке скрипта " + path + ": " + TakeException({});
        return nullptr;
    }
    // Stored only after the whole body has run, so a script that failed halfway leaves no entry
    // and starts afresh next time.
    return m_scripts.emplace(path, std::move(module)).first->second.Get();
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
        // A missing name leaves an AttributeError pending; one that exists but cannot be called
        // leaves none, and clearing is then harmless.
        PyErr_Clear();
        result.logLevel = ulmarsh::LOG_WAR;
        result.logText = "В скрипте " + path + " нет функции " + function;
        return result;
    }

    CPyRef arguments[2];
    const CScriptObject* objects[2] = {request, response};
    for (int i = 0; i < 2; ++i)
        arguments[i] = objects[i] != nullptr ? m_objects->Top(*objects[i]) : CPyRef(Py_NewRef(Py_None));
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
    // If either object could not be made, the call is skipped and returned stays empty, so that
    // exception is logged by the same branch as one raised in the script.
    if (arguments[0] && arguments[1])
        returned = CPyRef(PyObject_CallFunctionObjArgs(callable.Get(), arguments[0].Get(), arguments[1].Get(),
                                                       succeeded ? Py_True : Py_False, nullptr));
    if (!returned) {
        result.logLevel = ulmarsh::LOG_ERR;
        result.logText = "Ошибка: " + where() + ": " + TakeException(secrets());
        return result;
    }
    // None is a script's way to decline a cheque, hence information and not an error.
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
