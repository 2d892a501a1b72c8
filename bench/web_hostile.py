#!/usr/bin/env python3
"""Hostile clients against a running web server on the loopback address.

   bench/web_hostile.py PORT SERVER_PID [SECONDS] [SLOW] [PDF_CLIENTS] [HEAVY_CLIENTS]

For SECONDS (default 15): SLOW connections (default 1000) that each send half
a request head and then one byte every half second, never the end (one cut
off by the server is opened again), PDF_CLIENTS (default 100) kept-alive
clients that ask for a PDF again and again, and HEAVY_CLIENTS (default 0)
kept-alive clients that ask for the heaviest result page there is (festgeld
credited monthly over 273 years, about 476 KB), each request for figures of
its own. Meanwhile 50 normal `.txt` requests, each on a new connection, one
every 200 ms; prints their latency (median, 99th percentile, worst), the
PDFs and heavy pages served and the server's resident memory. Exit status 1
when a normal request failed or its 99th percentile is a second or more.
Loopback only; every socket is closed at the end.
"""
import itertools
import multiprocessing
import selectors
import socket
import statistics
import sys
import threading
import time

FESTGELD = ("titel1=Festgeld&titel2=Vorschlag&kapital=10.000%2C00&zinssatz=5%2C5&von=05.01.1996"
            "&bis=31.12.1997&verzinsung=J&zinsmethode=30%2F360")
HALF_HEAD = b"GET /festgeld.txt?" + FESTGELD.encode() + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: slo"


def rss(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS"):
                return int(line.split()[1])
    return 0


def connect(port, blocking=True):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setblocking(blocking)
    try:
        s.connect(("127.0.0.1", port))
    except BlockingIOError:
        pass
    return s


def read_response(s, buffer=b""):
    """Reads one response with a Content-Length; returns (status, rest) or (0, b"")."""
    while b"\r\n\r\n" not in buffer:
        chunk = s.recv(65536)
        if not chunk:
            return 0, b""
        buffer += chunk
    head, _, rest = buffer.partition(b"\r\n\r\n")
    status = int(head.split(b" ", 2)[1])
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    while len(rest) < length:
        chunk = s.recv(65536)
        if not chunk:
            return 0, b""
        rest += chunk
    return status, rest[length:]


def slow_clients(port, count, until, stats, opened):
    sel = selectors.DefaultSelector()
    socks = {}

    def open_one():
        s = connect(port, blocking=False)
        socks[s.fileno()] = [s, 0]
        sel.register(s, selectors.EVENT_READ)

    for _ in range(count):
        open_one()
    opened.set()
    next_byte = time.monotonic()
    while time.monotonic() < until:
        now = time.monotonic()
        if now >= next_byte:
            next_byte = now + 0.5
            for fd, entry in list(socks.items()):
                s, sent = entry
                piece = HALF_HEAD[sent:sent + 1] if sent < len(HALF_HEAD) else b"x"
                if sent == 0:
                    piece = HALF_HEAD[:len(HALF_HEAD) // 2]
                try:
                    entry[1] += s.send(piece)
                except (BlockingIOError, InterruptedError):
                    pass
                except OSError:
                    sel.unregister(s)
                    s.close()
                    del socks[fd]
                    stats["cut"] += 1
                    open_one()
        for key, _ in sel.select(timeout=0.05):
            s = key.fileobj
            try:
                data = s.recv(4096)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError:
                data = b""
            if not data:
                sel.unregister(s)
                fd = s.fileno()
                s.close()
                socks.pop(fd, None)
                stats["cut"] += 1
                open_one()
            else:
                stats["answered"] += 1
        stats["open"] = len(socks)
    for s, _ in socks.values():
        s.close()


def kept_alive_client(port, until, stats, targets, served, refused):
    """Asks for target after target on one connection (a new one after an
    answer other than 200), counting the answers as served or refused."""
    s, rest = None, b""
    for target in targets:
        if time.monotonic() >= until:
            break
        request = f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode()
        try:
            if s is None:
                s, rest = connect(port), b""
                s.settimeout(30)
            s.sendall(request)
            status, rest = read_response(s, rest)
            if status == 200:
                stats[served] += 1
            else:
                stats[refused] += 1
                s.close()
                s = None
        except OSError:
            if s:
                s.close()
            s = None
    if s:
        s.close()


def pdf_client(port, until, stats):
    kept_alive_client(port, until, stats, itertools.repeat("/festgeld.pdf?" + FESTGELD), "pdfs", "pdfs refused")


def heavy_client(port, until, stats, first):
    pages = (f"/festgeld?kapital={100000 + k}&zinssatz=5&von=01.01.1990&bis=01.10.2263"
             "&verzinsung=M&zinsmethode=act%2Fact" for k in itertools.count(first))
    kept_alive_client(port, until, stats, pages, "heavy", "heavy refused")


def normal_request(port):
    start = time.monotonic()
    s = connect(port)
    s.settimeout(10)
    try:
        s.sendall(("GET /festgeld.txt?" + FESTGELD +
                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n").encode())
        status, _ = read_response(s)
    except OSError:
        status = 0
    finally:
        s.close()
    return status, time.monotonic() - start


def normal_requests(port, pid, answer):
    """The 50 normal requests, in a process of their own so that the hostile
    clients' threads do not hold them up here; sends (latencies, failed,
    peak resident memory) back."""
    time.sleep(2)  # every hostile client at work
    latencies, failed, peak = [], 0, 0
    for _ in range(50):
        status, took = normal_request(port)
        latencies.append(took)
        failed += status != 200
        peak = max(peak, rss(pid))
        time.sleep(0.2)
    answer.send((latencies, failed, peak))


def slow_process(port, count, until, opened, answer):
    """The slow clients in a process of their own; sends their counts back."""
    stats = {"cut": 0, "answered": 0, "open": 0}
    slow_clients(port, count, until, stats, opened)
    answer.send(stats)


def main():
    port, pid = int(sys.argv[1]), int(sys.argv[2])
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 15
    slow = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
    pdf_clients = int(sys.argv[5]) if len(sys.argv) > 5 else 100
    heavy_clients = int(sys.argv[6]) if len(sys.argv) > 6 else 0
    stats = {"pdfs": 0, "pdfs refused": 0, "heavy": 0, "heavy refused": 0}
    start_rss = rss(pid)
    until = time.monotonic() + seconds
    # The slow clients and the normal requests each in a process of their
    # own, forked before any thread starts, so that the clients' threads
    # here hold neither up; the slow ones open their connections first.
    fork = multiprocessing.get_context("fork")
    slow_answer, slow_sending = fork.Pipe(duplex=False)
    normal_answer, normal_sending = fork.Pipe(duplex=False)
    opened = fork.Event()
    processes = [fork.Process(target=slow_process, args=(port, slow, until, opened, slow_sending))]
    processes[0].start()
    opened.wait()
    processes.append(fork.Process(target=normal_requests, args=(port, pid, normal_sending)))
    processes[1].start()
    threads = [threading.Thread(target=pdf_client, args=(port, until, stats)) for _ in range(pdf_clients)]
    threads += [threading.Thread(target=heavy_client, args=(port, until, stats, n * 1000000))
                for n in range(heavy_clients)]
    for t in threads:
        t.start()
    latencies, failed, peak = normal_answer.recv()
    slow_stats = slow_answer.recv()
    for t in threads:
        t.join()
    for p in processes:
        p.join()
    latencies.sort()
    p99 = latencies[min(len(latencies) - 1, int(0.99 * len(latencies)))]
    print(f"{slow} slow clients ({slow_stats['open']} open at the end, {slow_stats['cut']} cut off "
          f"by the server and opened again, {slow_stats['answered']} answered) and {pdf_clients} PDF clients "
          f"({stats['pdfs']} PDFs in {seconds:.0f} s)"
          + (f" and {heavy_clients} heavy page clients ({stats['heavy']} pages served, "
             f"{stats['heavy refused']} refused)" if heavy_clients else ""))
    print(f"50 normal .txt requests: median {statistics.median(latencies) * 1000:.1f} ms, "
          f"99% {p99 * 1000:.1f} ms, worst {latencies[-1] * 1000:.1f} ms, failed {failed}")
    print(f"server resident memory: {start_rss} kB before, {peak} kB at most during, {rss(pid)} kB after")
    return 1 if failed or p99 >= 1.0 else 0


if __name__ == "__main__":
    sys.exit(main())
