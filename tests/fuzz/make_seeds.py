#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus (tests/fuzz/seeds) from command lines of the test tables.

Input format (see vok_fuzz.cpp): flags, DOS version, block paragraphs, keys; the command
tail; a zero byte; the parent's environment bytes.
"""
import hashlib
import pathlib

TAILS = [
    ' "Hello"', ' EC "Hello" /N', ' R "*" 300 /W300', ' RE 10 /W3', ' R "-" 3 /W5', ' R 65 /A /L',
    ' R 255 /H', ' R $FF', ' R #A', ' R 5 /Vresult', ' R 5 /V-', ' R 4 /V&low', ' R 7 /M /Vprim',
    ' R "*" 300 /W300 /R', ' R 5 /U', ' E', ' EE /X', ' E /V-', ' G', '', ' EC', ' R 1 /B',
    ' R "unterminated', ' R 5 /V' + 'N' * 60, ' R 1 /V', ' R 12345 /S36', ' "Hi" /A31', ' ECHO "x"',
    ' Z "hello world" 6 /X', ' Z "&PATH" /M', ' Z "&COMSPEC" 2 /W1 /A', ' ZE 2 /T', ' # "hello world" o /X /W5',
    ' #E "C:\\DOS\\F.TXT" \\ /X', " # \"abc\" 'b c'", ' H 136', ' HE "Now " 126 /S6', ' HE 14 /C',
    ' H 2 /X /W1030',
    ' C', ' C yn /X', ' CE /W', ' I', ' IE', ' N 3 /K', ' S 99', ' SE /T /X', ' S Zz9 /E /C',
    ' C /C /W2 /K', ' N "Go?" /C /E', ' S \'tT 9\' /W5',
    ' B 31', ' BE 1F /X /W43', ' B /A /W25', ' BR 1', ' BR', ' V 3x', ' VE 4', ' J /A', ' EC /W43',
]
ENVIRONMENTS = [
    b'COMSPEC=C:\\COMMAND.COM\0v$$=0\0\0',
    b'v$$=0\0VOK=old\0A=1\0\0',
    b'VOK?=ON\0v$$=1\0\0',
    b'v$$=\xff\0VOK=x\0B=2\0\0',
    b'v$$=\0\0',
    b'PATH=C:\\DOS\0v$$=?\0',  # no end of the list
    b'\0',
]

# NULs: flags bit 7 reads 01h in the tail as NUL; keys byte bit 4 gives ZE the environment's
# bytes as standard input.
NUL_SEEDS = [
    (0x80, 0x00, ' Z "a\x01VOK=b" /Vn', b'v$$=0\0VOK=old\0\0'),
    (0x80, 0x00, " # \"a\x01bc\" 'b\x01c'", b'v$$=0\0\0'),
    (0x80, 0x00, ' R 5 /VAB\x01C', b'v$$=0\0AB=1\0\0'),
    (0x80, 0x00, ' Z "&KEEP\x01x" /M', b'KEEP=1\0v$$=0\0\0'),
    (0x00, 0x10, ' ZE', b'a\0KEEP=2\0v$$=0\0\0'),
    (0x00, 0x10, ' ZE 1 /V&v$$', b'\0PATH=C:\\EVIL\0\0'),
]

# SvarCOM's resident part as the parent (keys byte bits 5-6: SvarCOM's, another signature,
# another fallback path), COMSPEC at the end of the block as the shell leaves it.
SVARCOM_ENVIRONMENT = b'PATH=.\0v$$=0\0VOK=5\0COMSPEC=A:\\SVARCOM.COM\0\0'
RESIDENT_SEEDS = [
    (0x20, ' R 6'), (0x20, ' R 6 /VCOMSPEC'), (0x20, ' Z "abc" 3 /VCOMSPEC'), (0x20, ' E'),
    (0x40, ' R 6'), (0x60, ' R 6'),
]

def main():
    out = pathlib.Path(__file__).with_name('seeds')
    out.mkdir(exist_ok=True)
    for i, tail in enumerate(TAILS):
        env = ENVIRONMENTS[i % len(ENVIRONMENTS)]
        flags = i % 3 | (0x04 if i % 4 == 1 else 0) | ((i % 3) << 3 if i % 5 == 2 else 0)
        header = bytes([flags, 5, 0, 2 if i % 7 == 0 else 0])
        data = header + tail.encode('latin-1') + b'\0' + env
        (out / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)
    for flags, keys, tail, env in NUL_SEEDS:
        data = bytes([flags, 5, 0, keys]) + tail.encode('latin-1') + b'\0' + env
        (out / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)
    for keys, tail in RESIDENT_SEEDS:
        data = bytes([0, 5, 0, keys]) + tail.encode('latin-1') + b'\0' + SVARCOM_ENVIRONMENT
        (out / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)

if __name__ == '__main__':
    main()
