#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the demo songs and the
test fixtures. Run from anywhere; it rewrites tests/fuzz/corpora/ whole."""

import hashlib
import pathlib
import re
import shutil

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPORA = ROOT / "tests" / "fuzz" / "corpora"


def cpp_literals(path, call):
    """The plain and raw string arguments of `call(` in a test source."""
    text = (ROOT / path).read_text(encoding="utf-8")
    found = []
    for m in re.finditer(re.escape(call) + r'\(\s*(?:R"\((.*?)\)"|"((?:[^"\\]|\\.)*)")', text, re.S):
        raw, plain = m.group(1), m.group(2)
        if raw is not None:
            found.append(raw.encode("cp437", "replace"))
        else:
            found.append(plain.encode("latin-1", "replace").decode("unicode_escape").encode("latin-1", "replace"))
    return found


def demo_songs():
    lines = (ROOT / "songs" / "DEMO.SNG").read_bytes().replace(b"\r\n", b"\n").split(b"\n")
    return [(lines[i], lines[i + 1]) for i in range(0, len(lines) - 1, 2)]


def write(target, seeds):
    folder = CORPORA / target
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for seed in dict.fromkeys(seeds):
        (folder / hashlib.sha1(seed).hexdigest()[:16]).write_bytes(seed)


def main():
    songs = demo_songs()
    demo = (ROOT / "songs" / "DEMO.SNG").read_bytes()

    play = [p for _, p in songs]
    play += cpp_literals("tests/music/play_interpreter_test.cpp", "play")
    play += [b"MB CDE R", b"(C(D)3)2 E", b"K5+ KD= N37 N0 P4", b"C*3 D.. E/ F& G, A!", b'"comment" J', b"MS ML MN MF"]
    write("play", play)

    song_file = [demo, demo.replace(b"\r\n", b"\n"), b"".join(t + b"\r\n" + p + b"\r\n" for t, p in songs[:2])]
    song_file += [b"$$Title\r\nCDE\r\n", b"Title\r\nCDE\x1a\r\nlost\r\n", b"A\x00B\r\nC\x00D\r\n",
                  b"T" * 300 + b"\r\n" + b"C" * 2000 + b"\r\n", b"Only a title\r\n"]
    write("song_file", song_file)

    ascii_songs = b"Exported songs\r\n" + b"".join(b"$" + t + b"\r\n" + p + b"\r\n" for t, p in songs[:4])
    ascii_import = [ascii_songs, ascii_songs.replace(b"\r\n", b"\n"),
                    b"$New 1\r\nA\r\n \r\n$New 2\r\nB\r\n \r\n", b"   a b  \r\n\t\t$T\r\n",
                    b"$Long\r\n" + (b"C" * 300 + b"\r\n") * 7, b"$A\r\nC\x1a\r\n$B\r\n"]
    write("ascii_import", ascii_import)

    import_test = (ROOT / "tests" / "library" / "song_import_test.cpp").read_text(encoding="utf-8")
    basic = [m.encode("cp437", "replace") + b"\r\n" for m in re.findall(r'R"\((.*?)\)"', import_test, re.S)]
    program = b"".join(b"%d PLAY \"%s\"\r\n" % ((i + 1) * 10, p[:200]) for i, (_, p) in enumerate(songs[:3]))
    basic += [program, b'10 REM PLAY "X"\r\n20 IF A THEN PLAY "CDE" ELSE PLAY "EDC" \' PLAY "no"\r\n',
              b'10 A$ = "PLAY": PLAYER = 1: PLAY A$ + "C"\r\n20 PLAY "unclosed\r\n']
    write("basic_import", basic)

    qualifiers = cpp_literals("tests/shell/qualifiers_test.cpp", "ParseQualifiers")
    qualifiers += [b"/C /N /F=178 /MC /O++ /P /X\r\n", b"/CN/D/E/F'*'/MM/O--", b"/F:65 /Z /M",
                   b"/C" + b" " * 130 + b"/P /X"]
    write("qualifiers", qualifiers)

    colors = [b"1731474017306170", b"0707070707070707", b"7007010770070701", b"12", b"1234567890ABCDEF12",
              b"0000000000000000\r\n"]
    write("colors", colors)

    # Packed help: topic count, dictionary size, two-byte topic offsets, then
    # pages of a title, a NUL, a column byte, lines ended by NULs and an
    # empty line; 0xFF n is n blanks, 0x80 upwards dictionary words.
    page1 = b"Playing songs\x00\x05" + b"Press F5\xff\x03to play \x80\x81.\x00\xc4\xc4\xc4\xb3\x00\x00"
    page2 = b"Keys\x00\x00" + b"\x90\x91\x92\x93\xfd\x00" + b"\xff\xff\xff\x50x\x00\x00"
    data = page1 + page2
    help_seeds = [bytes([2, 119, 0, 0, len(page1) & 0xFF, len(page1) >> 8]) + data,
                  bytes([1, 0, 0xFF, 0xFF]) + data, bytes([100, 119]) + b"\x00\x00" * 100 + data,
                  bytes([1, 119, 0x10, 0x27]) + data, b"\xff"]
    write("help", help_seeds)

    write("midi_import", midi_seeds())


def midi_track(events):
    """A track chunk of (pulse, bytes) events, closed by an end of track."""
    body = b""
    at = 0
    for pulse, data in sorted(events, key=lambda e: (e[0], 0 if e[1][0] & 0xF0 == 0x80 else 1)):
        delta = pulse - at
        at = pulse
        encoded = bytes([delta & 0x7F])
        delta >>= 7
        while delta:
            encoded = bytes([0x80 | (delta & 0x7F)]) + encoded
            delta >>= 7
        body += encoded + data
    body += b"\x00\xff\x2f\x00"
    return b"MTrk" + len(body).to_bytes(4, "big") + body


def midi_file(kind, ppq, tracks):
    return b"MThd" + (6).to_bytes(4, "big") + bytes([0, kind, 0, len(tracks)]) + ppq.to_bytes(2, "big") + \
        b"".join(midi_track(t) for t in tracks)


def midi_seeds():
    q = 96
    melody = [(0, b"\xff\x03\x06Melody")]
    for i, key in enumerate([60, 62, 64, 65, 67, 69, 71, 72]):
        melody += [(i * q, bytes([0x90, key, 100])), (i * q + q * 7 // 8, bytes([0x80, key, 0]))]
    chord = [(0, bytes([0x90, k, 90])) for k in (48, 52, 55)] + [(q, bytes([0x80, k, 0])) for k in (48, 52, 55)]
    drums = [(i * q // 2, bytes([0x99, 36, 100])) for i in range(8)]
    tempos = [(0, b"\xff\x51\x03\x07\xa1\x20"), (4 * q, b"\xff\x51\x03\x03\xd0\x90")]
    channels = [(i * q, bytes([0x90 | (i % 3), 40 + i, 80])) for i in range(6)] + \
        [(i * q + q // 2, bytes([0x80 | (i % 3), 40 + i, 0])) for i in range(6)]
    return [midi_file(1, q, [tempos, melody, chord, drums]), midi_file(0, q, [channels + drums]),
            midi_file(0, 480, [[(0, bytes([0x90, 127, 1])), (1, bytes([0x90, 0, 1])), (100000, bytes([0x80, 127, 0]))]]),
            midi_file(1, q, [melody])[:40]]


if __name__ == "__main__":
    main()
