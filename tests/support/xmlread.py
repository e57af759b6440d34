"""Reads XML for the tests with python's expat (the system's libexpat), a
strict XML 1.0 reader on the fourth edition's name classes.

  xmlread.py read FILE   prints the file's elements as JSON:
                         {"read": true, "elements": [[depth, name, text], ...]}
                         in document order (text: the element's own character
                         data, joined), or {"read": false, "error": "..."}.
  xmlread.py names FILE  FILE holds one code point a line (hex); prints two
                         lines of "0"/"1", one per code point: whether expat
                         takes it as a name's first character, and after "a".
"""

import json
import sys
import xml.parsers.expat


def read(path):
    elements = []
    open_elements = []
    parser = xml.parsers.expat.ParserCreate()

    def start(name, attributes):
        open_elements.append(len(elements))
        elements.append([len(open_elements), name, ""])

    def end(name):
        open_elements.pop()

    def text(data):
        if open_elements:
            elements[open_elements[-1]][2] += data

    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = text
    try:
        with open(path, "rb") as f:
            parser.ParseFile(f)
    except (xml.parsers.expat.ExpatError, OSError) as error:
        return {"read": False, "error": str(error)}
    return {"read": True, "elements": elements}


def takes(document):
    try:
        xml.parsers.expat.ParserCreate().Parse(document.encode("utf-8", "surrogatepass"), True)
        return True
    except xml.parsers.expat.ExpatError:
        return False


def names(path):
    with open(path) as f:
        points = [int(line, 16) for line in f if line.strip()]
    print("".join("1" if takes("<%s/>" % chr(c)) else "0" for c in points))
    print("".join("1" if takes("<a%s/>" % chr(c)) else "0" for c in points))


if __name__ == "__main__":
    if sys.argv[1] == "read":
        print(json.dumps(read(sys.argv[2])))
    elif sys.argv[1] == "names":
        names(sys.argv[2])
    else:
        sys.exit("unknown mode " + sys.argv[1])
