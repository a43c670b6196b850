#!/usr/bin/env python3
"""The README's sections for plug-in developers as one Markdown page, the API
reference's main page: "Writing a plug-in" gives the title, the others follow
as its sections.  Usage: readme-pages.py README.md OUTPUT.md"""
import sys

SECTIONS = ("Writing a plug-in", "Testing a plug-in against the substitute host", "Validating a plug-in")


def main(readme, output):
    page, keep, in_code = [], False, False
    with open(readme, encoding="utf-8") as text:
        for line in text:
            if line.startswith("```"):
                in_code = not in_code
            elif not in_code and line.startswith("## "):
                title = line[3:].strip()
                keep = title in SECTIONS
                if title == SECTIONS[0]:
                    line = "# " + title + "\n"
            elif not in_code and line.startswith("# "):
                keep = False
            if keep:
                page.append(line)
    if not page or page[0] != "# " + SECTIONS[0] + "\n":
        sys.exit(f"{readme}: no section \"## {SECTIONS[0]}\" to start the page with")
    with open(output, "w", encoding="utf-8") as out:
        out.writelines(page)


if __name__ == "__main__":
    main(*sys.argv[1:])
