// CMultyTypeFactory: the arena of one online operation, which makes every
// SOAP structure, pointer array, text and optional number of a request and
// frees them all at once when the operation returns, whatever path it
// leaves by. CreateObjectOrThrow: a loyalty child by configured name.
#pragma once

#include "object.h"
#include "smart_interface.h"
#include "sys_object_interface.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace loyalty {

// One arena belongs to one operation and thread; it takes no lock.
class CMultyTypeFactory
{
public:
    class IBase
    {
    public:
        virtual ~IBase() {}
    };

    // One array of T, made with array new (structures default-constructed,
    // plain types left as the allocator gives them) and freed with array
    // delete.
    template <class T>
    class Container : public IBase
    {
    public:
        explicit Container(int count) : m_items(new T[count > 0 ? count : 0]) {}
        ~Container() override { delete[] m_items; }
        Container(const Container&) = delete;
        Container& operator=(const Container&) = delete;
        T* Items() const { return m_items; }

    private:
        T* m_items;
    };

    CMultyTypeFactory() = default;
    ~CMultyTypeFactory();
    CMultyTypeFactory(const CMultyTypeFactory&) = delete;
    CMultyTypeFactory& operator=(const CMultyTypeFactory&) = delete;

    // The first of count new elements of T, valid until Clear or the end of
    // the arena; count 0 gives a pointer that must not be read. Throws
    // std::bad_alloc (or what T's constructor throws); the arena then keeps
    // what it had.
    template <class T>
    T* Create(int count)
    {
        std::unique_ptr<Container<T>> container(new Container<T>(count));
        m_containers.reserve(m_containers.size() + 1);
        T* items = container->Items();
        m_containers.push_back(container.release());
        return items;
    }

    // A copy of text (NULL counts as "") with its terminator.
    char* CopyString(const char* text);

    // Frees every container, logging "CMultyTypeFactory::Clear" and
    // "CMultyTypeFactory::~Clear" at DBG to the root logger; the arena can be
    // used again afterwards.
    void Clear();

private:
    std::vector<IBase*> m_containers;
};

// The configured child name of owner as I (created through owner's
// configuration node, owner its parent). Throws std::runtime_error
// "Ошибка при создании объекта " + name when nothing is created.
template <class I>
ulmarsh::SI<I> CreateObjectOrThrow(ulmarsh::CObject& owner, const char* name)
{
    ulmarsh::SI<I> created;
    created.Attach(static_cast<I*>(owner.GetSysObject()->CreateObject(name, I::IID, &owner)));
    if (created.Get() == nullptr) throw std::runtime_error(std::string("Ошибка при создании объекта ") + name);
    return created;
}

}  // namespace loyalty
