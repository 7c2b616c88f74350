#!/usr/bin/env python3
"""Compares the verdicts of the harnesses' well-formedness check (XmlCheck.cpp) with libxml2's
(xmllint, from libxml2-utils) on the KML documents the kml harness builds from its corpus, on
copies of them with a byte or two changed, and on a few hand-made documents.

    fuzz/check_xml_check.py [fuzz_kml] [fuzz_xml_check]     (default: those of build/asan)

The build runs it as the test fuzz_xml_check_vs_xmllint.

Exits non-zero and lists the documents when the two disagree. The check refuses what libxml2 lets
pass in two places on purpose: a document type declaration and an encoding other than UTF-8;
documents with either are left out of the comparison.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

HAND_MADE = [
    b'<a/>', b'<a></a >', b'<a></b>', b'<a/><b/>', b'<a>]]></a>', b'<a>]]</a>', b'<a>x]>y</a>',
    b'<a b="1" b="2"/>', b'<a b="1"c="2"/>', b'<a b="<"/>', b"<a b='\"'/>", b'<a b="&lt;&#60;&#x3c;"/>',
    b'<a>&#0;</a>', b'<a>&#xD800;</a>', b'<a>&#x10FFFF;</a>', b'<a>&#x110000;</a>', b'<a>&#;</a>',
    b'<a>&#x;</a>', b'<a>&nbsp;</a>', b'<a>& b</a>', b'<a>&amp</a>', b'<a><![CDATA[<&]]></a>',
    b'<a><![CDATA[x]]]></a>', b'<a><!-- x - y --></a>', b'<a><!-- x -- y --></a>', b'<a><!---></a>',
    b'<a><!----></a>', b'<a><?pi x?></a>', b'<a><?xml x?></a>', b'<a><?XmL?></a>', b'<a><?pi?></a>',
    b'<?xml version="1.0"?><a/>', b'<?xml version="1.0" ?><a/>', b'<?xml version="1.0"encoding="UTF-8"?><a/>',
    b'<?xml version="1.0" standalone="yes"?><a/>', b'<?xml version="1.0" standalone="maybe"?><a/>',
    b'<?xml version="1.0" standalone="yes" encoding="UTF-8"?><a/>', b'<?xml version="2.0"?><a/>',
    b'<?xml version="1.x"?><a/>', b'<?xml version=\'1.0\'?><a/>', b' <?xml version="1.0"?><a/>',
    b'<a/><?xml version="1.0"?>', b'\xef\xbb\xbf<a/>', b'<a>\xc3\xa9</a>', b'<a>\xc3</a>', b'<a>\xed\xa0\x80</a>',
    b'<a>\xef\xbf\xbe</a>', b'<a>\x01</a>', b'<a>\x7f</a>', b'<a>\xc2\x85</a>', b'<\xc3\xa9/>', b'<a\xcc\x80/>',
    b'<\xcc\x80/>', b'<1/>', b'<a.b-c_d:e/>', b'<:a/>', b'<a:/>', b'<a b:c="1" b:c="2"/>', b'',
    b'<!-- only a comment -->', b'<a/>\n<!-- after -->\n<?pi after?>\n', b'<a/>x', b'<a>\r\n</a>',
    b'<a/ >', b'< a/>', b'<a\t/>', b'<a b = "1"/>', b'</a>', b'<a>', b'<a b="1', b'<a><b></a></b>',
]


def kml_documents(harness, folder):
    env = dict(os.environ, QUAYMOR_KML_DOCUMENTS=folder, QUAYMOR_BACKEND="headless")
    subprocess.run([harness, os.path.join(HERE, "corpus", "kml")], check=True, env=env,
                   stdout=subprocess.DEVNULL)
    return [open(os.path.join(folder, name), "rb").read() for name in sorted(os.listdir(folder))]


# Bytes that the grammar gives a meaning, and a few that it refuses.
MARKUP = b'<>&;"\'/!?-[]=#x: \t\x00\x01\x80\xc3'


def mutants(document, count, rng):
    for _ in range(count):
        data = bytearray(document)
        for _ in range(rng.choice((1, 1, 2))):
            at = rng.randrange(len(data) + 1)
            kind = rng.randrange(4)
            if kind == 0 and at < len(data):
                del data[at]
            elif kind == 1:
                data[at:at] = bytes([rng.choice(MARKUP)])
            elif kind == 2 and at < len(data):
                data[at] = rng.choice(MARKUP)
            else:
                del data[at:]
        yield bytes(data)


def xmllint_refuses(paths):
    """The files among `paths` that xmllint finds an error in, read from its messages in one run."""
    refused = set()
    for start in range(0, len(paths), 500):
        messages = subprocess.run(["xmllint", "--noout", "--nonet"] + paths[start:start + 500],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE).stderr
        for line in messages.decode("utf-8", "replace").splitlines():
            place, _, message = line.partition(": ")
            if message.startswith("parser error"):
                refused.add(place.rsplit(":", 1)[0])
    return refused


def refused_on_purpose(document):
    return b"<!DOCTYPE" in document or re.search(rb'encoding\s*=\s*["\'](?!(UTF|utf)-8["\'])', document)


def main():
    build = os.path.join(ROOT, "build", "asan", "fuzz")
    harness = sys.argv[1] if len(sys.argv) > 1 else os.path.join(build, "fuzz_kml")
    checker = sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, "fuzz_xml_check")
    for program in (harness, checker):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is not built")
    if not shutil.which("xmllint"):
        sys.exit("xmllint is missing (Debian package libxml2-utils)")
    rng = random.Random(1)
    with tempfile.TemporaryDirectory() as folder:
        os.mkdir(os.path.join(folder, "built"))
        documents = kml_documents(harness, os.path.join(folder, "built"))
        cases = list(HAND_MADE) + documents
        for document in documents:
            cases += mutants(document, 300, rng)
        cases = [case for case in cases if not refused_on_purpose(case)]
        paths = []
        os.mkdir(os.path.join(folder, "cases"))
        for number, case in enumerate(cases):
            paths.append(os.path.join(folder, "cases", f"{number}.xml"))
            with open(paths[-1], "wb") as out:
                out.write(case)
        verdicts = subprocess.run([checker] + paths, check=True, capture_output=True,
                                  text=True).stdout.splitlines()
        refused = xmllint_refuses(paths)
        disagreements = 0
        for path, case, verdict in zip(paths, cases, verdicts):
            ours = verdict.startswith("ok ")
            if ours != (path not in refused):
                disagreements += 1
                print(f"{'we accept' if ours else 'we refuse'}, xmllint {'refuses' if ours else 'accepts'}: "
                      f"{verdict.split(': ', 1)[-1] if not ours else ''} {case[:200]!r}")
        accepted = sum(v.startswith("ok ") for v in verdicts)
        print(f"{len(cases)} documents ({len(documents)} built by the harness), {accepted} well-formed; "
              f"{disagreements} disagreements with xmllint")
        return 1 if disagreements else 0


if __name__ == "__main__":
    sys.exit(main())
