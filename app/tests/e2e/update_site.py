#!/usr/bin/env python3
"""A test update site on 127.0.0.1: serves files below ROOT; any path with a "status-NNN" folder
answers that HTTP status instead, and any path with a "trickle" folder sends its file one byte a
second (the whole length announced first), as a site that never quite stops would. With CERT and
KEY (PEM files) it speaks https. Writes the port it listens on to PORT_FILE, then serves until
killed.  update_site.py ROOT PORT_FILE [CERT KEY]

Environment: UPDATE_SITE_HOST, the address to listen on instead of 127.0.0.1; UPDATE_SITE_REQUESTS,
a file that gets one line per request (method and path) before it is answered;
UPDATE_SITE_REDIRECT, an address: a path with a "redirect-NNN" folder answers status NNN with an
empty body and Location: that address followed by the path without the folder."""
import http.server
import os
import re
import ssl
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        requests = os.environ.get("UPDATE_SITE_REQUESTS")
        if requests:
            with open(requests, "a") as f:
                f.write("%s %s\n" % (self.command, self.path))
        m = re.search(r"/redirect-(\d{3})/", self.path)
        if m and os.environ.get("UPDATE_SITE_REDIRECT"):
            self.send_response(int(m.group(1)))
            self.send_header("Location", os.environ["UPDATE_SITE_REDIRECT"] + self.path.replace(m.group(0), "/", 1))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        m = re.search(r"/status-(\d{3})/", self.path)
        if m:
            self.send_error(int(m.group(1)))
            return
        if "/trickle/" in self.path:
            self.trickle()
            return
        super().do_GET()

    def trickle(self):
        path = self.translate_path(self.path)
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            for i in range(len(body)):
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
                time.sleep(1)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the program gave up, as it should

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def get_request(self):
        # socketserver drops a failed accept without a word; on the https site that is a TLS
        # handshake that broke off, worth a line when a test fails.
        try:
            return super().get_request()
        except OSError as e:
            print(f"{time.strftime('%H:%M:%S')} accept failed: {e}", file=sys.stderr, flush=True)
            raise


def main():
    root, port_file = sys.argv[1], sys.argv[2]
    os.chdir(root)
    server = Server((os.environ.get("UPDATE_SITE_HOST", "127.0.0.1"), 0), Handler)
    if len(sys.argv) > 4:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
