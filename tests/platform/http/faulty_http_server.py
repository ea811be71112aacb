#!/usr/bin/python3
# A misbehaving HTTP server on 127.0.0.1 for the tests: prints "port N", answers every request
# the way its argument says, and ends when its standard input closes.
#   huge N          a 200 answer that announces N bytes and sends them
#   endless-body    a 200 answer without a length whose body never ends
#   endless-header  a status line followed by header fields that never end
#   cut             a 200 answer holding a whole version answer, 100 bytes short of its length
#   ok              a 200 answer holding a whole version answer, as the service gives it
import os
import socket
import sys
import threading

mode = sys.argv[1:]
ANSWER = (b'<?xml version="1.0" encoding="UTF-8"?>\n'
          b"<response><items><item><Lib1>2000.0101</Lib1></item></items></response>\n")
CHUNK = b"<!-- " + b"x" * 65526 + b" -->\n"


def serve(connection):
    with connection:
        request = b""
        while b"\r\n\r\n" not in request:
            data = connection.recv(4096)
            if not data:
                return
            request += data
        try:
            if mode[0] == "huge":
                left = int(mode[1])
                connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: %d\r\n"
                                   b"Connection: close\r\n\r\n" % left)
                while left > 0:
                    piece = CHUNK[:left]
                    connection.sendall(piece)
                    left -= len(piece)
            elif mode[0] == "endless-body":
                connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n")
                while True:
                    connection.sendall(CHUNK)
            elif mode[0] == "endless-header":
                connection.sendall(b"HTTP/1.1 200 OK\r\n")
                n = 0
                while True:
                    n += 1
                    connection.sendall(b"X-Filler-%d: %s\r\n" % (n, b"y" * 100))
            elif mode[0] in ("cut", "ok"):
                announced = len(ANSWER) + (100 if mode[0] == "cut" else 0)
                connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: %d\r\n"
                                   b"Connection: close\r\n\r\n" % announced + ANSWER)
        except OSError:
            pass  # the client gave up: that is the point


def accept(listener):
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print("port %d" % listener.getsockname()[1], flush=True)
threading.Thread(target=accept, args=(listener,), daemon=True).start()
while os.read(sys.stdin.fileno(), 4096):
    pass
