#!/usr/bin/env python3
"""Checks the relative links of the documentation: README.md and docs/*.md.

Every relative link must name a file or folder that exists within ROOT, and a link with a `#heading` anchor
(to a Markdown file, or within the page itself) must find a heading in that file whose slug is the
anchor. Slugs are made as the usual Markdown hosts make them: the heading's text without its
formatting, lower case, punctuation other than '-' and '_' removed, each space a '-', and a
repeated slug numbered -1, -2 and so on. Links with a scheme (https:, mailto:) are not checked;
nor is anything inside code spans or fenced code blocks.

    scripts/check-doc-links.py [ROOT]      checks ROOT (default: this script's tree); status 1 and
                                           one line per broken link when any is broken. ROOT may be
                                           the source tree or the installed pages' folder
                                           (PREFIX/share/doc/quaymor), where a link must name a
                                           file that was installed
    scripts/check-doc-links.py --self-test checks that a broken link, a broken anchor and a link
                                           out of the tree, in a small tree, are found and named
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# [text](target) and ![alt](target); the text may hold code spans and brackets one level deep.
INLINE_LINK = re.compile(r"!?\[((?:[^\[\]]|\[[^\[\]]*\])*)\]\(\s*(<[^>]*>|[^)\s]*)(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def pages(root):
    found = [os.path.join(root, "README.md")]
    docs = os.path.join(root, "docs")
    if os.path.isdir(docs):
        found += sorted(os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md"))
    return [page for page in found if os.path.isfile(page)]


def prose_lines(text):
    """The lines outside code blocks (fenced, or indented by four spaces after a blank line), with
    their numbers."""
    fenced = indented = False
    previous_blank = True
    for number, line in enumerate(text.splitlines(), 1):
        blank = not line.strip()
        if FENCE.match(line):
            fenced = not fenced
        elif not fenced:
            indented = (indented or previous_blank) and line.startswith("    ") and not blank or \
                (indented and blank)
            if not indented:
                yield number, line
        previous_blank = blank


def slug(heading):
    text = CODE_SPAN.sub(lambda match: match.group(2), heading)
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"<[^>]+>", "", text)
    text = text.strip().lower()
    text = "".join(c for c in text if c.isalnum() or c in "-_ ")
    return text.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        seen = {}
        found = set()
        with open(path, encoding="utf-8") as file:
            for _, line in prose_lines(file.read()):
                match = HEADING.match(line)
                if not match:
                    continue
                base = slug(match.group(2))
                count = seen.get(base, 0)
                seen[base] = count + 1
                found.add(base if count == 0 else f"{base}-{count}")
        cache[path] = found
    return cache[path]


def blank_code_spans(text):
    """The text with every code span, also one that runs over a line end, turned into spaces."""
    def blank(match):
        return "".join(c if c == "\n" else " " for c in match.group(0))
    return re.sub(r"(`+)(?:(?!\n\s*\n).)+?\1", blank, text, flags=re.S)


def links(text):
    kept = dict(prose_lines(text))
    prose = "\n".join(kept.get(number, "") for number in range(1, len(text.splitlines()) + 1))
    for number, line in enumerate(blank_code_spans(prose).splitlines(), 1):
        for match in INLINE_LINK.finditer(line):
            yield number, match.group(2)
        reference = REFERENCE.match(line)
        if reference:
            yield number, reference.group(1)


def problems(root):
    found = []
    for page in pages(root):
        shown = os.path.relpath(page, root)
        with open(page, encoding="utf-8") as file:
            text = file.read()
        for number, target in links(text):
            target = target.strip("<>")
            if not target or SCHEME.match(target):
                continue
            path, _, anchor = target.partition("#")
            where = f"{shown}:{number}: the link ({target})"
            destination = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            if os.path.commonpath([root, destination]) != root:
                found.append(f"{where} names {destination}, which lies outside {root}")
                continue
            if not os.path.exists(destination):
                found.append(f"{where} names {os.path.relpath(destination, root)}, which does not exist")
                continue
            if not anchor:
                continue
            if not destination.endswith(".md") or not os.path.isfile(destination):
                found.append(f"{where} gives the anchor #{anchor} to {os.path.relpath(destination, root)}, "
                             "which is not a Markdown page")
            elif anchor not in anchors(destination):
                found.append(f"{where} names the heading #{anchor}, which {os.path.relpath(destination, root)} "
                             "does not have")
    return found


def self_test():
    work = tempfile.mkdtemp(prefix="quaymor-doc-links-")
    try:
        os.makedirs(os.path.join(work, "docs"))
        with open(os.path.join(work, "README.md"), "w", encoding="utf-8") as file:
            file.write("# Top\n\n[good](docs/page.md#the-pages-rules), [same page](#top), "
                       "[code](`not a link`) `[not](a-link.md)`\n\n"
                       "```\n[inside a fence](nowhere.md)\n```\n\n    [indented code](nowhere.md)\n")
        with open(os.path.join(work, "docs", "page.md"), "w", encoding="utf-8") as file:
            file.write("# The page's rules\n\nBack to [the README](../README.md#top).\n")
        script = os.path.abspath(__file__)
        run = lambda: subprocess.run([sys.executable, script, work], capture_output=True, text=True)
        result = run()
        if result.returncode != 0:
            print("FAILED: a tree whose links all hold was refused:\n" + result.stdout + result.stderr)
            return 1
        with open(os.path.join(work, "docs", "page.md"), "a", encoding="utf-8") as file:
            file.write("\nSee [gone](gone.md) and [the rules](../README.md#no-such-heading).\n"
                       "[Outside](../../README.md)\n")
        result = run()
        expected = ["docs/page.md:5: the link (gone.md) names docs/gone.md, which does not exist",
                    "docs/page.md:5: the link (../README.md#no-such-heading) names the heading #no-such-heading, "
                    "which README.md does not have",
                    f"docs/page.md:6: the link (../../README.md) names {os.path.join(os.path.dirname(work), 'README.md')}, "
                    f"which lies outside {work}"]
        missing = [line for line in expected if line not in result.stdout]
        if result.returncode != 1 or missing:
            print(f"FAILED: a broken link, a broken anchor and a link out of the tree gave status {result.returncode} and said:\n"
                  + result.stdout + result.stderr + "\nwithout:\n" + "\n".join(missing))
            return 1
        print("The check passes a sound tree and names a broken link, a broken anchor and a link out of the tree.")
        return 0
    finally:
        shutil.rmtree(work)


def main(arguments):
    if arguments[:1] == ["--self-test"]:
        return self_test()
    root = os.path.abspath(arguments[0] if arguments else os.path.join(os.path.dirname(__file__), ".."))
    found = problems(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} broken link(s) in the documentation of {root}")
        return 1
    print(f"Every relative link of README.md and docs/*.md holds ({len(pages(root))} pages).")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
