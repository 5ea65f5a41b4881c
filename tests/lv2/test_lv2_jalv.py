#!/usr/bin/python3
"""Every plug-in in a real host: jalv against a private JACK server with the
dummy driver, a few seconds each, with no error and no xrun.

usage: test_lv2_jalv.py LV2_DIR [SECONDS]

A run that the server reports an xrun for is tried again, up to four times:
on a machine shared by other jobs a non-realtime server misses a cycle now
and then. The server says which: a client still "Triggered" was never given
the processor in time; one still "Running" had it and did not finish. A
plug-in that overran its cycle in every attempt fails; one whose every
attempt lost cycles only to the scheduler is reported, and passes.
"""

ATTEMPTS = 4
# A cycle of 1024 frames (21 ms at 48 kHz): a plug-in needs well under a
# millisecond of it, and a client the scheduler holds back a few
# milliseconds on a busy machine still finishes in time.
PERIOD = 1024

import os
import re
import subprocess
import sys
import tempfile
import time

URIS = ['urn:velmora:echorin', 'urn:velmora:echorin:mono-in',
        'urn:velmora:hallmere', 'urn:velmora:hallmere:mono-in',
        'urn:velmora:swirlen', 'urn:velmora:swirlen:mono', 'urn:velmora:swirlen:mono-in',
        'urn:velmora:mirellon', 'urn:velmora:mirellon:mono',
        'urn:velmora:orvane', 'urn:velmora:orvane:mono',
        'urn:velmora:tavelin', 'urn:velmora:tavelin:mono']


def main():
    lv2_dir = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 2.0
    env = dict(os.environ)
    env.update(LV2_PATH=lv2_dir, JACK_DEFAULT_SERVER='velmora-lv2-%d' % os.getpid(),
               JACK_NO_START_SERVER='1', JACK_NO_AUDIO_RESERVATION='1')
    log = tempfile.TemporaryFile(mode='w+')
    server = subprocess.Popen(['jackd', '--no-realtime', '-d', 'dummy', '-r', '48000',
                               '-p', str(PERIOD)], stdout=log, stderr=subprocess.STDOUT, env=env)
    failures = []
    try:
        for _ in range(100):
            if subprocess.run(['jack_lsp'], env=env, capture_output=True).returncode == 0:
                break
            if server.poll() is not None:
                raise SystemExit('jackd exited: %s' % read(log))
            time.sleep(0.1)
        else:
            raise SystemExit('jackd did not start')
        for n, uri in enumerate(URIS):
            overran = False
            for attempt in range(1, ATTEMPTS + 1):
                client = 'velmora%d_%d' % (n, attempt)
                before = len(read(log))
                r = run_jalv(client, uri, env, seconds)
                new = read(log)[before:]
                states = re.findall(r'client = %s was not finished, state = (\w+)' % client, new)
                problems = []
                if r.returncode != 0:
                    problems.append('exit status %d' % r.returncode)
                if 'Plugin:       ' + uri not in r.stdout:
                    problems.append('did not load: ' + r.stdout[-300:])
                errors = [l for l in r.stderr.splitlines() if 'error' in l.lower()]
                if errors:
                    problems.append('; '.join(errors))
                if problems:
                    print('%s: %s' % (uri, ', '.join(problems)))
                    failures.append(uri)
                    break
                overran = overran or 'Running' in states
                print('%s (attempt %d): %s' % (uri, attempt, '%d xrun(s), %s' % (
                    len(states), ', '.join(sorted(set(states)))) if states else 'ok, no xrun'))
                if not states:
                    break
            else:
                if overran:
                    failures.append(uri + ' (overran its cycle)')
                else:
                    print('%s: every attempt lost cycles to the scheduler only' % uri)
    finally:
        server.terminate()
        server.wait(timeout=10)
    if server.returncode not in (0, -15):
        failures.append('jackd exited with %s' % server.returncode)
    if failures:
        print('FAILED: ' + ', '.join(failures))
        return 1
    print('all %d plug-ins ran %.1f s in jalv' % (len(URIS), seconds))
    return 0


def run_jalv(client, uri, env, seconds):
    """jalv's console reads commands until its input ends: it runs while a
    pipe stays open for the given time, then exits on its own."""
    p = subprocess.Popen(['jalv', '-n', client, '-x', uri], env=env, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    time.sleep(seconds)
    try:
        out, err = p.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        p.kill()
        out, err = p.communicate()
    return subprocess.CompletedProcess(p.args, p.returncode, out, err)


def read(log):
    log.flush()
    log.seek(0)
    return log.read()


if __name__ == '__main__':
    sys.exit(main())
