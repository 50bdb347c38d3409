#!/usr/bin/env python3
"""A small HTTP(S) server on 127.0.0.1 for the HTTP client's tests.

It binds a free port, writes the port number to --port-file once it listens,
and answers until it is terminated:
  /status/N        status N, body "status N", header "X-Halvaron: yes"
  /echo            "METHOD LENGTH\\n" followed by the request body
  /header/NAME     the value of the request header NAME
  /redirect        302 to /landed;  /landed answers "landed by METHOD"
  /set-cookie      sets the cookie flavour=oat;  /cookie answers the Cookie header
  /slow/MS         waits MS milliseconds, then answers "slow"
  /store           keeps the raw body in PORT_FILE.body and the header lines
                   in PORT_FILE.headers, answers "stored"
With --cert and --key it speaks TLS with that certificate.
"""
import argparse
import os
import ssl
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body, headers=()):
        data = body.encode()
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length else b""
        body = raw.decode("latin-1")
        path = self.path
        if path == "/store":
            base = self.server.port_file
            with open(base + ".headers.part", "w") as out:
                out.write(str(self.headers))
            with open(base + ".body.part", "wb") as out:
                out.write(raw)
            # The headers file is what a waiting test looks for, so it comes
            # last: the body is in place by the time the headers are seen.
            os.rename(base + ".body.part", base + ".body")
            os.rename(base + ".headers.part", base + ".headers")
            self.answer(200, "stored")
        elif path.startswith("/status/"):
            code = int(path[len("/status/"):])
            self.answer(code, "status %d" % code, [("X-Halvaron", "yes")])
        elif path == "/echo":
            self.answer(200, "%s %d\n%s" % (self.command, length, body))
        elif path.startswith("/header/"):
            self.answer(200, self.headers.get(path[len("/header/"):], ""))
        elif path == "/redirect":
            self.answer(302, "moved", [("Location", "/landed")])
        elif path == "/landed":
            self.answer(200, "landed by " + self.command)
        elif path == "/set-cookie":
            self.answer(200, "set", [("Set-Cookie", "flavour=oat; Path=/")])
        elif path == "/cookie":
            self.answer(200, self.headers.get("Cookie", ""))
        elif path.startswith("/slow/"):
            time.sleep(int(path[len("/slow/"):]) / 1000.0)
            self.answer(200, "slow")
        else:
            self.answer(404, "unknown")

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.port_file = args.port_file
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    # Written whole, then renamed, so the test never reads half a number.
    partial = args.port_file + ".part"
    with open(partial, "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(partial, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
