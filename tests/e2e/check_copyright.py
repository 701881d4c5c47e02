#!/usr/bin/env python3
"""Checks the Debian copyright file (machine-readable format 1.0): its
paragraphs and fields, a stand-alone text for every licence a Files
paragraph names, every source font of the build named, and every licence
notice of FONTS.md in it word for word.
usage: check_copyright.py COPYRIGHT FONTS.md tools/CMakeLists.txt
Exits 1 with the first fault."""
import re
import sys

FORMAT = 'https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'


def paragraphs(text):
    """Each paragraph as a list of (field, value lines)."""
    out = []
    for block in re.split(r'\n[ \t]*\n', text.strip('\n')):
        fields = []
        for line in block.split('\n'):
            if line[:1] in (' ', '\t'):
                if not fields:
                    sys.exit('copyright: a continuation line opens a paragraph: %r' % line)
                fields[-1][1].append(line[1:])
            else:
                name, colon, value = line.partition(':')
                if not colon or not re.fullmatch(r'[A-Za-z][A-Za-z0-9-]*', name):
                    sys.exit('copyright: not a field: %r' % line)
                fields.append((name, [value.strip()]))
        out.append(fields)
    return out


def unfolded(lines):
    return ['' if line == '.' else line for line in lines]


def notice_blocks(fonts_md):
    """The indented blocks of FONTS.md's licence notices, blank lines kept inside."""
    section = fonts_md[fonts_md.index('## Licence notices'):]
    blocks, current = [], []
    for line in section.split('\n'):
        if line.startswith('    ') or not line.strip():
            current.append(line[4:] if line.startswith('    ') else '')
        else:
            blocks.append(current)
            current = []
    blocks.append(current)
    trimmed = []
    for block in blocks:
        while block and not block[-1].strip():
            block.pop()
        while block and not block[0].strip():
            block.pop(0)
        if block:
            trimmed.append([line.rstrip() for line in block])
    return trimmed


def main():
    copyright_text = open(sys.argv[1], encoding='utf-8').read()
    fonts_md = open(sys.argv[2], encoding='utf-8').read()
    tools = open(sys.argv[3], encoding='utf-8').read()
    paras = [dict((k, v) for k, v in p) for p in paragraphs(copyright_text)]
    if paras[0].get('Format', [''])[0] != FORMAT:
        sys.exit('copyright: the first paragraph lacks "Format: %s"' % FORMAT)
    named, texts = set(), {}
    for p in paras[1:]:
        if 'Files' in p:
            for field in ('Copyright', 'License'):
                if field not in p or not p[field][0]:
                    sys.exit('copyright: Files: %s lacks %s' % (p['Files'][0], field))
            named.update(re.split(r'\s+(?:and|or)\s+', p['License'][0]))
        elif 'License' in p:
            texts[p['License'][0]] = p['License'][1:]
        else:
            sys.exit('copyright: a paragraph with neither Files nor License')
    for name in sorted(named):
        if not texts.get(name):
            sys.exit('copyright: no text for the licence %s' % name)
    # Every font the converter reads, and our own glyphs.
    sources = set(re.findall(r'([A-Za-z0-9-]+)\.(?:pcf|psf)\.gz', tools))
    sources.update(re.findall(r'([A-Za-z0-9-]+\.bdf)', tools))
    if len(sources) < 5:
        sys.exit('copyright: found only %s in %s' % (sorted(sources), sys.argv[3]))
    words = ' '.join(copyright_text.split())
    for source in sorted(sources):
        if not re.search(r'(?<![\w-])%s(?![\w-])' % re.escape(source), words):
            sys.exit('copyright: the source font %s is not named' % source)
    # The notices as FONTS.md keeps them, each a run of lines of one text.
    body = '\n'.join(line.rstrip() for line in
                     unfolded([l[1:] if l[:1] == ' ' else l for l in copyright_text.split('\n')]))
    for block in notice_blocks(fonts_md):
        if '\n'.join(block) not in body:
            sys.exit('copyright: the notice beginning %r is not in it word for word' % block[0])
    print('copyright: %d licences, %d source fonts, %d notices' %
          (len(texts), len(sources), len(notice_blocks(fonts_md))))


main()
