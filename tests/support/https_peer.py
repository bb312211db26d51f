# An HTTPS server for the tests on 127.0.0.1 at a port of its choosing, which it prints:
#   https_peer.py <certificate> <key> <folder>
# It serves the folder's files; a client that refuses the certificate only ends its own connection.
import functools
import http.server
import ssl
import sys

certificate, key, folder = sys.argv[1:4]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print("listening on port", server.server_address[1], flush=True)
server.serve_forever()
