# Writes INPUT into OUTPUT as the body of a C++ function returning it.
file(READ "${INPUT}" text)
file(WRITE "${OUTPUT}" "// Generated from schema.sql; edit that file instead.\n#include <QString>\n\nnamespace demo {\nQString SchemaText()\n{\n    return QStringLiteral(R\"schema(${text})schema\");\n}\n}  // namespace demo\n")
