/*
 * Implements the sample add-in classes and the root object the sample libraries share.
 * SampleLibraryBase::createObject first checks the requested class against the names the library
 * was built with, ignoring case, and only then asks CreateSampleObject. A library built with no
 * names therefore creates nothing, even for "Recorder". Recorder and Viewer dispatch on the method
 * name regardless of case, write each accepted call to Journal through record, and answer with a
 * CallResult. attach keeps only the host pointer, which the attached property reports.
 */
#include "tests/addins/sample/sampleobjects.h"

#include <QPointer>

namespace sample {

namespace {

// What the Fail method raises: an object-defined error of its own.
constexpr qint32 kSampleError = static_cast<qint32>(0x80040000u) + 513;

// Only LongLong counts as an integer. A variant holding an int 7 is shown as "text:7", while 7LL
// is shown as "int:7".
QString describe(const QVariant* argument)
{
    if (!argument->isValid())
        return QStringLiteral("empty");
    if (argument->typeId() == QMetaType::LongLong)
        return QStringLiteral("int:") + QString::number(argument->toLongLong());
    return QStringLiteral("text:") + argument->toString();
}

// The method name is written as the caller spelled it. "record" called with "a" and 5LL gives
// "Recorder.record(text:a|int:5)".
void record(const QString& className, const QString& method, std::span<QVariant* const> arguments)
{
    QStringList described;
    for (const QVariant* argument : arguments)
        described << describe(argument);
    Journal() << className + u'.' + method + u'(' + described.join(u'|') + u')';
}

bool is(const QString& name, const char* method)
{
    return name.compare(QLatin1String(method), Qt::CaseInsensitive) == 0;
}

// Record (0 to 5 arguments, each of any kind), Five (exactly five), Fail (raises
// its own error), ObjectName (one object handle: journals the object's name)
// and Change (changes its one argument, which the client does not read back).
class Recorder : public addin::AddinObject {
public:
    // Checks the names in order. Any other name gives noSuchMethod and writes nothing.
    addin::CallResult callMethod(const QString& name, std::span<QVariant* const> arguments) override
    {
        if (is(name, "Record")) {
            record(QStringLiteral("Recorder"), name, arguments);
            return addin::CallResult::done();
        }
        if (is(name, "Five")) {
            // A wrong count is refused before anything is written.
            if (arguments.size() != 5)
                return addin::CallResult::wrongArguments();
            record(QStringLiteral("Recorder"), name, arguments);
            return addin::CallResult::done();
        }
        if (is(name, "Fail")) {
            // The call is written before the error is raised, so the tests see that Fail ran.
            record(QStringLiteral("Recorder"), name, arguments);
            return addin::CallResult::raised(kSampleError, QStringLiteral("样例方法出错"),
                                             QStringLiteral("VorlexSample.Recorder"));
        }
        if (is(name, "ObjectName")) {
            // Needs exactly one argument of type LongLong, read as the object's address.
            if (arguments.size() != 1 || arguments[0]->typeId() != QMetaType::LongLong)
                return addin::CallResult::wrongArguments();
            // The handle is the client's object; the add-in reads it and keeps
            // nothing.
            const auto* object = reinterpret_cast<const QObject*>(static_cast<quintptr>(arguments[0]->toLongLong()));
            Journal() << QStringLiteral("Recorder.ObjectName=") + object->objectName();
            return addin::CallResult::done();
        }
        if (is(name, "Change")) {
            if (arguments.size() != 1)
                return addin::CallResult::wrongArguments();
            // The argument is recorded before it is overwritten, so the journal shows the value
            // the client passed.
            record(QStringLiteral("Recorder"), name, arguments);
            *arguments[0] = QStringLiteral("changed");
            return addin::CallResult::done();
        }
        return addin::CallResult::noSuchMethod();
    }
};

// Show, of no arguments.
class Viewer : public addin::AddinObject {
public:
    // Any argument at all gives wrongArguments, and nothing is written.
    addin::CallResult callMethod(const QString& name, std::span<QVariant* const> arguments) override
    {
        if (!is(name, "Show"))
            return addin::CallResult::noSuchMethod();
        if (!arguments.empty())
            return addin::CallResult::wrongArguments();
        record(QStringLiteral("Viewer"), name, arguments);
        return addin::CallResult::done();
    }
};

}  // namespace

// A function-local static, built on first use and never cleared in this file.
QStringList& Journal()
{
    static QStringList journal;
    return journal;
}

std::shared_ptr<addin::AddinObject> CreateSampleObject(const QString& className)
{
    if (is(className, "Recorder"))
        return std::make_shared<Recorder>();
    if (is(className, "Viewer"))
        return std::make_shared<Viewer>();
    return nullptr;
}

void SampleLibraryBase::attach(addin::AddinHost& host)
{
    m_host = &host;
}

// Unknown names return null without counting. created counts only objects actually made.
std::shared_ptr<addin::AddinObject> SampleLibraryBase::createObject(const QString& className)
{
    if (!m_classes.contains(className, Qt::CaseInsensitive))
        return nullptr;
    auto object = CreateSampleObject(className);
    if (object)
        ++m_created;
    return object;
}

}  // namespace sample
