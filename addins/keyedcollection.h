#pragma once

// The keyed collection the add-in code keeps its add-ins and assemblies in,
// as the runtime's Collection kept them: insertion order, positions from 1,
// keys compared without regard to case, and a key already present refused
// with run-time error 457, leaving the collection as it was.

#include "platform/runtime/runtimeerror.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// The runtime's number and text for a key already in a collection.
inline constexpr int kKeyAlreadyAssociated = 457;
inline constexpr char kKeyAlreadyAssociatedText[] = "This key is already associated with an element of this collection";

template <typename T>
class KeyedCollection {
public:
    using Entry = std::pair<QString, std::shared_ptr<T>>;

    qsizetype Count() const { return static_cast<qsizetype>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }

    // Adds the item at the end under the key.
    void Add(const std::shared_ptr<T>& item, const QString& key)
    {
        if (indexOf(key) >= 0)
            throw RuntimeError(kKeyAlreadyAssociated, QString::fromLatin1(kKeyAlreadyAssociatedText));
        m_entries.emplace_back(key, item);
    }

    // The item at the position (from 1); run-time error 9 outside the
    // collection.
    const std::shared_ptr<T>& Item(qsizetype position) const
    {
        if (position < 1 || position > Count())
            throw RuntimeError(vbErr::SubscriptOutOfRange);
        return m_entries[static_cast<std::size_t>(position - 1)].second;
    }
    // The item under the key; run-time error 5 when there is none.
    const std::shared_ptr<T>& Item(const QString& key) const
    {
        const qsizetype found = indexOf(key);
        if (found < 0)
            throw RuntimeError(vbErr::InvalidProcedureCall);
        return m_entries[static_cast<std::size_t>(found)].second;
    }
    // The item under the key, or none.
    std::shared_ptr<T> Find(const QString& key) const
    {
        const qsizetype found = indexOf(key);
        return found < 0 ? nullptr : m_entries[static_cast<std::size_t>(found)].second;
    }
    bool Contains(const QString& key) const { return indexOf(key) >= 0; }

    // Takes out the item at the position (from 1); run-time error 9 outside.
    void Remove(qsizetype position)
    {
        if (position < 1 || position > Count())
            throw RuntimeError(vbErr::SubscriptOutOfRange);
        m_entries.erase(m_entries.begin() + (position - 1));
    }
    // Takes out the item under the key; run-time error 5 when there is none.
    void Remove(const QString& key)
    {
        const qsizetype found = indexOf(key);
        if (found < 0)
            throw RuntimeError(vbErr::InvalidProcedureCall);
        m_entries.erase(m_entries.begin() + found);
    }
    void Clear() { m_entries.clear(); }

    // The items in order, for walking them; a copy, so that a walk survives
    // the collection changing under it.
    std::vector<std::shared_ptr<T>> Items() const
    {
        std::vector<std::shared_ptr<T>> items;
        items.reserve(m_entries.size());
        for (const Entry& entry : m_entries)
            items.push_back(entry.second);
        return items;
    }
    // The key each item was added under, in order.
    QStringList Keys() const
    {
        QStringList keys;
        for (const Entry& entry : m_entries)
            keys << entry.first;
        return keys;
    }

private:
    qsizetype indexOf(const QString& key) const
    {
        const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
            return entry.first.compare(key, Qt::CaseInsensitive) == 0;
        });
        return found == m_entries.end() ? -1 : static_cast<qsizetype>(found - m_entries.begin());
    }

    std::vector<Entry> m_entries;
};
