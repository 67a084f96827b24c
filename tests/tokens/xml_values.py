"""Parses each filtered value of a file (one hex line each) as an XML
attribute and as element text, and prints what the parser read back, both
in hex ("-" for none), one line each: the test compares them with the values it filtered.
The document declares ISO-8859-1 so that every byte from 0x80 up is a
character and comes back as the same byte."""
import sys
import xml.etree.ElementTree as ElementTree

with open(sys.argv[1]) as lines:
    for line in lines:
        line = line.strip()
        written = b'' if line == '-' else bytes.fromhex(line)
        document = (b'<?xml version="1.0" encoding="ISO-8859-1"?><e a="' + written + b'">' +
                    written + b'</e>')
        element = ElementTree.fromstring(document)
        attribute = element.get('a').encode('latin-1')
        text = (element.text or '').encode('latin-1')
        print(attribute.hex() or '-', text.hex() or '-')
