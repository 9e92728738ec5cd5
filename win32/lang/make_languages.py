#!/usr/bin/env python3
"""The resources of the Windows program's languages, from one table of texts a language.

  make_languages.py rc TEMPLATE OUTPUT TABLE...   writes OUTPUT: TEMPLATE filled in once for
                                                  each table, then once for the pseudo-language
  make_languages.py show TAG TABLE...             prints the texts of language TAG (a table's
                                                  name, or qps-ploc) as KEY, a tab, TEXT

A table (en.tsv, de.tsv, ...) holds one text a line: its key, one tab, the text; lines that
start with # are comments. Its file name is the language's tag. Every table must hold exactly
the keys that TEMPLATE names as @KEY@, each with a text: a missing, extra, doubled or empty one
stops the build, so that no language can show an empty label. The first table is English,
from which the pseudo-language is made.

The pseudo-language qps-ploc (Windows' own tag and language id, 0x0501, for pseudo-localised
resources; no user's interface language) is English with accented letters, in brackets and
about 40 % longer, so that a text cut off, a text left in English or a string built from
pieces shows at a glance. It is made here at every build, so it never drifts from English.
"""
import math
import os
import re
import sys

PSEUDO_TAG = "qps-ploc"
PSEUDO_LANGUAGE = "0x101, 0x1"  # MAKELANGID(0x101, 1) = 0x0501
# Kept as English has them in the pseudo-language: the resource statements' own words.
UNCHANGED = {"LANGUAGE", "FONT"}
# Each letter's accented form, from the Latin letters that the usual dialog fonts of every
# Windows have (Windows Glyph List 4); letters without one stay as they are.
ACCENTS = str.maketrans(
    "AaCcDdEeGgHhIiLlNnOoPpRrSsTtUuYyZz",
    "ÅàÇçÐðÉéĜĝĤĥÎîĹĺÑñÖöÞþŔŕŠšŤťÛûÝýŽž",
)
FILLER = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "


def fail(message):
    sys.exit(f"make_languages.py: {message}")


def read_table(path):
    texts = {}
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            key, tab, text = line.partition("\t")
            where = f"{path}:{number}"
            if not tab or "\t" in text:
                fail(f"{where}: not KEY, one tab, TEXT")
            if key in texts:
                fail(f"{where}: {key} a second time")
            if not text.strip():
                fail(f"{where}: {key} has no text")
            texts[key] = text
    return texts


def pseudo(text):
    """English text as the pseudo-language shows it: accented, in brackets, 40 % longer."""
    pad = max(1, math.ceil(0.4 * len(text)) - 3)  # the brackets and the space count too
    filler = (FILLER * (pad // len(FILLER) + 1))[:pad].rstrip()
    return f"[{text.translate(ACCENTS)} {filler.translate(ACCENTS)}]"


def languages(paths):
    """(tag, texts) for each table, then the pseudo-language made from the first."""
    found = []
    for path in paths:
        tag = os.path.splitext(os.path.basename(path))[0]
        found.append((tag, read_table(path)))
    english = found[0][1]
    found.append((PSEUDO_TAG, {key: text if key in UNCHANGED else pseudo(text)
                               for key, text in english.items()}))
    found[-1][1]["LANGUAGE"] = PSEUDO_LANGUAGE
    return found


def rc_string(text):
    return text.replace("\\", "\\\\").replace('"', '""')


def fill(template, keys, tag, texts):
    missing = sorted(keys - texts.keys())
    extra = sorted(texts.keys() - keys)
    if missing or extra:
        fail(f"{tag}: missing {', '.join(missing) or 'nothing'}; unknown {', '.join(extra) or 'nothing'}")
    return re.sub(r"@([A-Z0-9_]+)@",
                  lambda match: texts[match.group(1)] if match.group(1) in UNCHANGED
                  else rc_string(texts[match.group(1)]), template)


def write_rc(template_path, output, paths):
    with open(template_path, encoding="utf-8") as file:
        template = file.read()
    keys = set(re.findall(r"@([A-Z0-9_]+)@", template))
    parts = ["// Made by win32/lang/make_languages.py from win32/lang/language.rc.in and the\n"
             "// tables beside it, at every build.\n"
             "#pragma code_page(65001)\n\n#include <windows.h>\n\n#include \"resource_ids.h\"\n"]
    for tag, texts in languages(paths):
        parts.append(f"\n// --- {tag} ---\n" + fill(template, keys, tag, texts))
    with open(output, "w", encoding="utf-8") as file:
        file.write("".join(parts))


def show(tag, paths):
    for name, texts in languages(paths):
        if name == tag:
            for key, text in texts.items():
                print(f"{key}\t{text}")
            return
    fail(f"no language {tag}")


def main(argv):
    if len(argv) >= 4 and argv[0] == "rc":
        write_rc(argv[1], argv[2], argv[3:])
    elif len(argv) >= 3 and argv[0] == "show":
        show(argv[1], argv[2:])
    else:
        fail("usage: make_languages.py rc TEMPLATE OUTPUT TABLE... | show TAG TABLE...")


if __name__ == "__main__":
    main(sys.argv[1:])
