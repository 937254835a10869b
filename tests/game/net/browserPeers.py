# Plays the other side of the server browser for the engine's tests, on
# 127.0.0.1: one master server and a number of game servers, each on its own
# UDP port. Prints "ready <master port> <server ports...>", then one line per
# event it sees or makes, until it is killed.
#
# argv: engine port, configuration (JSON):
#   servers: list of {name, game, missionType, mission, status, players, max,
#            bots, cpu, info, state, silent, version, protocol, minProtocol,
#            versionNumber}
#   extra:   addresses ("a.b.c.d:port") the master lists besides the servers
#   packets: number of list packets; drop: packet indices never sent
#   delay:   seconds before a server answers (default 0)
#   gameTypes: [[game types], [mission types]] sent before the list
#   strangerTypes: [[...], [...]] sent by server 0 (not a master) when pinged
#   askInfo: send a master information request (10) to the engine
import json, select, socket, struct, sys, time

enginePort = int(sys.argv[1])
config = json.loads(sys.argv[2])
engine = ('127.0.0.1', enginePort)

def udp():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(('127.0.0.1', 0))
    return s

class Bits:
    """The engine's bit stream: least significant bit first."""
    def __init__(self):
        self.bits = []
    def uint(self, value, count):
        for i in range(count):
            self.bits.append((value >> i) & 1)
    def text(self, t, raw):
        b = t.encode()
        if raw:
            self.uint(len(b), 8)
            for c in b:
                self.uint(c, 8)
        else:
            self.uint(0, 1)          # not Huffman coded
            self.uint(len(b), 8)
            for c in b:
                self.uint(c, 8)
    def data(self):
        out = bytearray((len(self.bits) + 7) // 8)
        for i, bit in enumerate(self.bits):
            out[i >> 3] |= bit << (i & 7)
        return bytes(out)

def header(kind, flags, key):
    b = Bits()
    b.uint(kind, 8); b.uint(flags, 8); b.uint(key, 32)
    return b

def say(*words):
    print(' '.join(str(w) for w in words), flush=True)

master = udp()
servers = [udp() for _ in config.get('servers', [])]
say('ready', master.getsockname()[1], *[s.getsockname()[1] for s in servers])

pending = []   # (due time, socket, data, event text)
delay = config.get('delay', 0)

def later(sock, data, text, wait):
    pending.append((time.time() + wait, sock, data, text))

def typeLists(sock, lists):
    b = header(4, 0, 0)
    for names in lists:
        b.uint(len(names), 8)
        for n in names:
            b.text(n, True)
    sock.sendto(b.data(), engine)

def listPackets(key, only=None):
    addresses = ['127.0.0.1:%d' % s.getsockname()[1] for s in servers] + config.get('extra', [])
    count = config.get('packets', 1)
    per = (len(addresses) + count - 1) // count if addresses else 0
    for index in range(count):
        if only is not None and index != only:
            continue
        if index in config.get('drop', []):
            continue
        part = addresses[index * per:(index + 1) * per]
        b = header(8, 0, key)
        b.uint(index, 8); b.uint(count, 8); b.uint(len(part), 16)
        for a in part:
            ip, port = a.split(':')
            for x in ip.split('.'):
                b.uint(int(x), 8)
            b.uint(int(port), 16)
        master.sendto(b.data(), engine)

if config.get('askInfo'):
    master.sendto(struct.pack('<BBI', 10, 0, 0x1234), engine)
    # Another machine: masters are told apart by IP address alone.
    machine = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    machine.bind(('127.0.0.2', 0))
    machine.sendto(struct.pack('<BBI', 10, 0, 0x5678), engine)
    say('machine', machine.getsockname()[1])

while True:
    now = time.time()
    for item in [p for p in pending if p[0] <= now]:
        pending.remove(item)
        item[1].sendto(item[2], engine)
        say(item[3])
    wait = min([p[0] for p in pending], default=now + 0.05) - now
    others = [machine] if config.get('askInfo') else []
    ready, _, _ = select.select([master] + servers + others, [], [], max(0.0, min(wait, 0.05)))
    for sock in ready:
        data, source = sock.recvfrom(1500)
        if len(data) < 6:
            continue
        kind, flags, key = struct.unpack_from('<BBI', data, 0)
        if others and sock is machine:
            say('masterinfo', 'machine', data[6:].hex())
            continue
        if sock is master:
            if kind == 6:
                index = data[6]
                # The version field follows the index, two short raw texts,
                # two player counts and the region mask.
                at = 7
                for _ in range(2):
                    at += 1 + data[at]
                version = struct.unpack_from('<I', data, at + 6)[0]
                say('list', index, hex(key), 'flags', flags, 'version', version)
                if index == 255:
                    if 'gameTypes' in config:
                        typeLists(master, config['gameTypes'])
                    listPackets(key)
                else:
                    listPackets(key, index)
            elif kind == 22:
                say('heartbeat', flags, hex(key))
            elif kind == 12:
                say('masterinfo', 'master', data[6:].hex())
            continue
        i = servers.index(sock)
        c = config['servers'][i]
        if c.get('silent'):
            say('silent', kind, i)
            continue
        raw = bool(flags & 2)
        if kind == 14:
            say('ping', i)
            if i == 0 and 'strangerTypes' in config:
                typeLists(sock, config['strangerTypes'])
            b = header(16, flags, key)
            b.text(c.get('version', 'VER1'), raw)
            b.uint(c.get('protocol', 12), 32); b.uint(c.get('minProtocol', 12), 32)
            b.uint(c.get('versionNumber', 1510), 32)
            b.text(c.get('name', 'Server %d' % i), raw)
            later(sock, b.data(), 'pong %d' % i, delay)
        elif kind == 18:
            say('info', i)
            b = header(20, flags, key)
            for t in (c.get('game', 'CTF'), c.get('missionType', 'Flag'), c.get('mission', 'Hill.mis')):
                b.text(t, raw)
            for v in (c.get('status', 1), c.get('players', 4), c.get('max', 16), c.get('bots', 0)):
                b.uint(v, 8)
            b.uint(c.get('cpu', 900), 16)
            b.text(c.get('info', 'Hello'), raw)
            state = c.get('state', 'Waiting').encode()
            b.uint(len(state), 16)
            for ch in state:
                b.uint(ch, 8)
            later(sock, b.data(), 'infoanswer %d' % i, delay)
