#!/usr/bin/env python3
"""Makes an update site for the end-to-end scripts: a copy of the program under test that trusts a key made for
this run, and a release of the test build (a second link of the program with a higher version and build, see
app/src/features/updater/updater.cmake), zipped, signed with that key and announced in latest.json.

  test-release.py --program EXE --next NEXT_EXE --out DIR [--mutate KIND] [--version TEXT] [--build N]
  test-release.py --serve SITE_DIR --port-file FILE [--status CODE]

Writes DIR/program/Tavrin Clipboard Manager.exe (the copy to run; its key slot holds this run's public key) and
DIR/site/apps/tavrin-clipboard-manager-windows/{latest.json, <version>/<slug>-<version>.zip}; serve DIR/site
and point CLIPBOARD_MANAGER_BASE_URL at it. The secret key stays in DIR/key.pem (a scratch folder) and is never
kept elsewhere. The version and build of NEXT_EXE are read from version.txt beside it.

KIND makes one refusal: flip (a byte of the served zip changed, checksum as announced), flip-signed (the same
with the changed zip's checksum announced), other-key (signed by another key), short (the served zip one byte
short), second-entry, encrypted (entry flag bit 0 set), empty (no entry), build-mismatch (announced build one
higher than the program's resource), not-newer (announces the running version), absolute-url, newer-windows (the
program's own header asks for Windows 11.0, while the manifest still says 10.0).

--serve answers GET requests for SITE_DIR on 127.0.0.1 at a free port, written to FILE once listening (every
request answered with CODE instead, when given: 404, 503); it runs until it is killed.
"""
import argparse
import base64
import hashlib
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import zipfile

SLUG = "tavrin-clipboard-manager-windows"
NAME = "Tavrin Clipboard Manager.exe"
SLOT = b"TAVRIN-RELEASE-KEY-SLOT:"
KEY_CHARS = 44


def new_key(path):
    subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.chmod(path, 0o600)
    der = subprocess.run(["openssl", "pkey", "-in", path, "-pubout", "-outform", "DER"], check=True,
                         stdout=subprocess.PIPE).stdout
    return base64.b64encode(der[-32:]).decode()


def sign(key_path, data, scratch):
    message = os.path.join(scratch, "message.bin")
    with open(message, "wb") as f:
        f.write(data)
    signature = subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", key_path, "-rawin", "-in", message],
                               check=True, stdout=subprocess.PIPE).stdout
    os.remove(message)
    return base64.b64encode(signature).decode()


def write_key_slot(exe, public_key):
    data = bytearray(open(exe, "rb").read())
    at = data.find(SLOT)
    if at < 0 or data.find(SLOT, at + 1) >= 0:
        sys.exit("test-release: the key slot must occur exactly once in " + exe)
    start = at + len(SLOT)
    data[start:start + KEY_CHARS] = public_key.encode()
    with open(exe, "wb") as f:
        f.write(data)


def require_windows(program, major, minor):
    """The PE32+ header's MajorOperatingSystemVersion and MajorSubsystemVersion, each with its minor."""
    data = bytearray(program)
    pe = struct.unpack_from("<I", data, 60)[0]
    optional = pe + 24
    if data[pe:pe + 4] != b"PE\0\0" or struct.unpack_from("<H", data, optional)[0] != 0x20B:
        sys.exit("test-release: not a PE32+ program")
    struct.pack_into("<HH", data, optional + 40, major, minor)
    struct.pack_into("<HH", data, optional + 48, major, minor)
    return bytes(data)


def make_zip(entries):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)
    return out.getvalue()


def set_encrypted_flag(zip_bytes):
    data = bytearray(zip_bytes)
    for signature, flag_at in ((b"PK\x03\x04", 6), (b"PK\x01\x02", 8)):
        at = data.find(signature)
        while at >= 0:
            flags = struct.unpack_from("<H", data, at + flag_at)[0]
            struct.pack_into("<H", data, at + flag_at, flags | 1)
            at = data.find(signature, at + 4)
    return bytes(data)


def serve(site, port_file, status):
    import functools
    import http.server

    class Handler(http.server.SimpleHTTPRequestHandler):
        def do_GET(self):
            if status:
                self.send_error(status)
                return
            super().do_GET()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=site))
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_port))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--serve")
    parser.add_argument("--port-file")
    parser.add_argument("--status", type=int, default=0)
    parser.add_argument("--program")
    parser.add_argument("--next")
    parser.add_argument("--out")
    parser.add_argument("--mutate", default="")
    parser.add_argument("--version", help="version text announced (default: the test build's)")
    parser.add_argument("--build", type=int, help="build announced (default: the test build's)")
    args = parser.parse_args()
    if args.serve:
        serve(args.serve, args.port_file, args.status)
        return
    if not (args.program and args.next and args.out):
        parser.error("--program, --next and --out are needed")

    with open(os.path.join(os.path.dirname(os.path.abspath(args.next)), "version.txt")) as f:
        next_version, next_build = f.read().split()
    version = args.version or next_version
    build = args.build if args.build is not None else int(next_build)
    if args.mutate == "build-mismatch":
        build += 1
    if args.mutate == "not-newer":
        version, build = "1.0.0", 1

    os.makedirs(args.out, exist_ok=True)
    key_path = os.path.join(args.out, "key.pem")
    public_key = new_key(key_path)

    program_dir = os.path.join(args.out, "program")
    os.makedirs(program_dir, exist_ok=True)
    program = os.path.join(program_dir, NAME)
    shutil.copyfile(args.program, program)
    write_key_slot(program, public_key)

    payload = open(args.next, "rb").read()
    if args.mutate == "newer-windows":
        payload = require_windows(payload, 11, 0)
    entries = [(NAME, payload)]
    if args.mutate == "second-entry":
        entries.append(("readme.txt", b"hi"))
    if args.mutate == "empty":
        entries = []
    zip_bytes = make_zip(entries)
    if args.mutate == "encrypted":
        zip_bytes = set_encrypted_flag(zip_bytes)

    signing_key = key_path
    if args.mutate == "other-key":
        signing_key = os.path.join(args.out, "other-key.pem")
        new_key(signing_key)
    announced = zip_bytes
    served = zip_bytes
    if args.mutate in ("flip", "flip-signed"):
        changed = bytearray(zip_bytes)
        changed[len(changed) // 2] ^= 1
        served = bytes(changed)
        if args.mutate == "flip-signed":
            announced = served
    if args.mutate == "short":
        served = zip_bytes[:-1]

    # A version text that isn't a plain name (a traversal test) can't name the zip's folder: the zip
    # lies in "hostile" instead, so the check gets as far as staging the program.
    plain = "/" not in version and "\\" not in version and ".." not in version
    folder = version if plain else "hostile"
    url = "/apps/{0}/{1}/{0}-{1}.zip".format(SLUG, folder)
    manifest = {
        "app": "ClipboardManager",
        "displayName": "Tavrin Clipboard Manager",
        "version": version,
        "build": build,
        "minimumSystemVersion": "10.0",
        "architectures": ["x64"],
        "url": ("https://example.invalid" + url) if args.mutate == "absolute-url" else url,
        "size": len(zip_bytes),
        "sha256": hashlib.sha256(announced).hexdigest(),
        "signature": sign(signing_key, zip_bytes, args.out),
        "publishedAt": "2026-12-15T09:00:00Z",
        "notes": ["Made by the test release tool"],
        "critical": False,
    }
    site = os.path.join(args.out, "site", "apps", SLUG)
    release_dir = os.path.join(site, folder)
    os.makedirs(release_dir, exist_ok=True)
    with open(os.path.join(release_dir, "{}-{}.zip".format(SLUG, folder)), "wb") as f:
        f.write(served)
    os.makedirs(site, exist_ok=True)
    with open(os.path.join(site, "latest.json"), "w") as f:
        json.dump(manifest, f, indent=1)
    print(json.dumps({"program": program, "site": os.path.join(args.out, "site"), "version": version,
                      "build": build, "sha256_program": hashlib.sha256(payload).hexdigest()}))


if __name__ == "__main__":
    main()
