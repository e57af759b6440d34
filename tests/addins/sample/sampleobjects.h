#pragma once

// The objects of the sample add-in libraries the add-in tests load. Every
// call an object takes is written to the library's journal, which the tests
// read through the library's root object (its "calls" property).

#include "addins/addinlibrary.h"

#include <QObject>
#include <QStringList>

namespace sample {

// One line a call: "<class>.<method as called>(<argument>|...)", each argument
// as "text:<text>", "int:<digits>" or "empty".
QStringList& Journal();

// Creates the sample classes: "Recorder" and "Viewer"; any other name none.
std::shared_ptr<addin::AddinObject> CreateSampleObject(const QString& className);

// The root object the sample libraries share: creates the classes it is told
// it has, and gives the journal and the number of objects made to the tests.
class SampleLibraryBase : public QObject, public addin::AddinLibrary {
    Q_OBJECT
    Q_INTERFACES(addin::AddinLibrary)
    Q_PROPERTY(QStringList calls READ calls)
    Q_PROPERTY(int created READ created)
    Q_PROPERTY(bool attached READ attached)

public:
    explicit SampleLibraryBase(QStringList classes) : m_classes(std::move(classes)) {}

    void attach(addin::AddinHost& host) override;
    std::shared_ptr<addin::AddinObject> createObject(const QString& className) override;

    QStringList calls() const { return Journal(); }
    int created() const { return m_created; }
    bool attached() const { return m_host != nullptr; }

private:
    QStringList m_classes;
    addin::AddinHost* m_host = nullptr;
    int m_created = 0;
};

}  // namespace sample
