#!/usr/bin/env python3
"""A local https release server for tests: serves a folder (as written by `quillory-release`)
with a certificate of the tests' own authority. Prints the port it listens on, then serves until
killed. GET only; no directory listings."""
import argparse
import http.server
import os
import ssl
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    def list_directory(self, path):
        self.send_error(404)
        return None

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    handler = lambda *a, **kw: Handler(*a, directory=os.path.abspath(args.root), **kw)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
