#!/usr/bin/env python3
"""Checks the program's composed letters against Python's unicodedata.

Every letter of code page 852 and every ASCII letter, followed by every combining mark of
U+0300 to U+036F, goes through the filter given as the argument. Where the canonical composition
(NFC) of the pair is one character of code page 852, that character must come back; else the pair
unchanged. Exit status 0 when every pair agrees.
"""
import string
import subprocess
import sys
import unicodedata

CODE_PAGE = bytes(range(128, 256)).decode("cp852")
BASES = sorted(set(string.ascii_letters) | {c for c in CODE_PAGE if c.isalpha()})
MARKS = [chr(point) for point in range(0x300, 0x370)]


def expected(pair):
    composed = unicodedata.normalize("NFC", pair)
    return composed if len(composed) == 1 and composed in CODE_PAGE else pair


def main():
    pairs = [base + mark for base in BASES for mark in MARKS]
    given = "".join(pair + "\n" for pair in pairs).encode("utf-8")
    # A filter that stops reading or never ends fails the check instead of holding it up.
    result = subprocess.run([sys.argv[1]], input=given, capture_output=True, check=True,
                            timeout=60)
    answers = result.stdout.decode("utf-8").split("\n")[:-1]
    wrong = [(pair, answer) for pair, answer in zip(pairs, answers) if answer != expected(pair)]
    if len(answers) != len(pairs) or wrong:
        for pair, answer in wrong[:20]:
            print("U+%04X U+%04X: gave %s, unicodedata composes %s" % (
                ord(pair[0]), ord(pair[1]), ascii(answer), ascii(expected(pair))))
        print("%d of %d pairs differ" % (len(wrong), len(pairs)))
        return 1
    letters = sum(1 for pair in pairs if len(expected(pair)) == 1)
    print("%d pairs agree with unicodedata %s, %d of them letters of code page 852" % (
        len(pairs), unicodedata.unidata_version, letters))
    return 0


if __name__ == "__main__":
    sys.exit(main())
