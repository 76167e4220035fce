"""The documents' relative links lead somewhere: in README.md, README.ja.md
and docs/*.md, every link or image to a file of the tree names a file that is
there, and every #anchor names a heading of its document (as GitHub makes
anchors from headings).

Run from tests/: python3 -m unittest -v docs_links_test
"""

import glob
import os
import re
import unittest

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCUMENTS = ["README.md", "README.ja.md"] + sorted(
    os.path.relpath(path, SOURCE_DIR) for path in glob.glob(os.path.join(SOURCE_DIR, "docs", "*.md")))

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^```.*?^```", re.S | re.M)


def anchors(path):
    """The anchors of a Markdown file's headings: lower case, punctuation
    but hyphens and underscores dropped, blanks made hyphens."""
    with open(path, encoding="utf-8") as f:
        text = FENCE.sub("", f.read())
    found = set()
    for heading in re.findall(r"^#+\s+(.*)$", text, re.M):
        slug = re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")
        found.add(slug)
    return found


def links(path):
    with open(os.path.join(SOURCE_DIR, path), encoding="utf-8") as f:
        text = FENCE.sub("", f.read())
    return LINK.findall(text)


class DocumentLinksTest(unittest.TestCase):

    def test_every_relative_link_leads_somewhere(self):
        for document in DOCUMENTS:
            for target in links(document):
                if re.match(r"[a-z]+:", target):  # https:, mailto:
                    continue
                with self.subTest(document=document, link=target):
                    path, _, anchor = target.partition("#")
                    folder = os.path.dirname(os.path.join(SOURCE_DIR, document))
                    file = os.path.normpath(os.path.join(folder, path)) if path else \
                        os.path.join(SOURCE_DIR, document)
                    self.assertTrue(os.path.exists(file), f"{target}: no {file}")
                    if anchor:
                        self.assertIn(anchor, anchors(file), f"{target}: no such heading")

    def test_the_documents_are_found(self):
        # The links checked are those of the documents that exist.
        self.assertIn("docs/architecture.md", DOCUMENTS)
        self.assertGreater(sum(len(links(document)) for document in DOCUMENTS), 10)


if __name__ == "__main__":
    unittest.main()
