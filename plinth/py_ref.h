// CPyRef: one owned reference to a Python object.
#pragma once

#include <Python.h>

// Used only with the GIL held.
class CPyRef
{
public:
    // Takes over object's reference (NULL is allowed).
    explicit CPyRef(PyObject* object = nullptr) : m_object(object) {}
    ~CPyRef() { Py_XDECREF(m_object); }
    CPyRef(CPyRef&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    CPyRef& operator=(CPyRef&& other) noexcept
    {
        if (this != &other) {
            Py_XDECREF(m_object);
            m_object = other.m_object;
            other.m_object = nullptr;
        }
        return *this;
    }
    CPyRef(const CPyRef&) = delete;
    CPyRef& operator=(const CPyRef&) = delete;

    PyObject* Get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // Hands the reference to the caller (for calls that steal one).
    PyObject* Release()
    {
        PyObject* object = m_object;
        m_object = nullptr;
        return object;
    }

private:
    PyObject* m_object;
};
