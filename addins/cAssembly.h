#pragma once

// An assembly: the bridge between the client and the outside code an add-in
// brings. For an import it holds one object of the class its ProgID names and
// calls its methods by name; for a Program command it starts the program with
// the command's arguments on its command line.

#include "addins/addinlibrary.h"
#include "platform/runtime/variant.h"

#include <QString>

#include <memory>
#include <vector>

// Inside a catch block, after the error was made the pending run-time error:
// the worker's and the database's passwords, which argument macros hand to
// add-ins, are masked in its description and source, so that an add-in's
// error text cannot carry them into a box or the daily log.
void MaskAddinSecretsInErr();

// The add-in code's own boxes: the text under the title, the error icon, OK.
void ShowAddinError(const QString& title, const QString& text);

class cAssembly {
public:
    cAssembly() = default;
    ~cAssembly() { Release(); }
    cAssembly(const cAssembly&) = delete;
    cAssembly& operator=(const cAssembly&) = delete;

    QString AssemblyFile;  // the add-in library file of the import
    QString ClassName;     // the ProgID; the assembly's key in its add-in
    QString ProgName;      // the program RunExecute starts

    // Binds to the object running under ClassName, else creates one; when
    // neither gives an object, registers strFile: true without an object when
    // that succeeds (and a line to the daily log, so that a silent add-in can
    // be found), otherwise the box "装载<ClassName>对象失败！" and false.
    bool LoadAssemblyLibrary(const QString& strFile);
    // Removes the registration of AssemblyFile; true when it succeeded.
    bool UnRegisteLibrary();
    // Drops the held object.
    void Release();
    bool HoldsObject() const { return m_object != nullptr; }

    // Argument arrays: element 0 stays empty, elements 1 to n are a text, a
    // whole number (an object handle is pointer-sized) or empty.
    using Arguments = std::vector<Variant>;

    // Calls the method of the held object with Argv(1) to Argv(n) by
    // reference, for n from 0 to 5; without an object, or with more
    // arguments, calls nothing and shows nothing. A failing call is reported
    // through LIB_ErrorHandle; false then, so that the command ends.
    bool CallProcessByName(const QString& ProcName, Arguments& Argv);

    // Starts ProgName with the arguments on its command line (", " between
    // them, each text quoted so that the program reads it back whole, the
    // comma after it joined to it), never through a shell and without waiting. Raises run-time error
    // 53 when ProgName is neither a file nor found on the program search path;
    // a program that does not start shows "外部调用执行失败！".
    void RunExecute(const Arguments& Argv);

    // The command line RunExecute starts.
    QString CommandLine(const Arguments& Argv) const;

private:
    std::shared_ptr<addin::AddinObject> m_object;
};
