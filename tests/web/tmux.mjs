// The host program in a private tmux server's 80x25 pane, typed at with send-keys and read
// with capture-pane, for the comparison of its screen with the page's.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export class TmuxSession {
  constructor(program) {
    if (!program || !existsSync(program)) {
      throw new Error(`the host program ${JSON.stringify(program || '')} is missing: ` +
                      'TALVEXOR_HOST_PROGRAM names it (make web-test builds it)');
    }
    this.dir = mkdtempSync(join(tmpdir(), 'talvexor-web-'));
    this.socket = join(this.dir, 'tmux.sock');
    this.tmux('-f', '/dev/null', 'new-session', '-d', '-x', '80', '-y', '25', '-s', 'host',
              'env', 'LANG=C.UTF-8', 'LC_ALL=C.UTF-8', 'TERM=tmux-256color', program);
    this.tmux('set-option', '-g', 'status', 'off');
    this.tmux('resize-window', '-t', 'host', '-x', '80', '-y', '25');
  }

  tmux(...args) {
    try {
      return execFileSync('tmux', ['-u', '-S', this.socket, ...args], { encoding: 'utf8' });
    } catch (error) {
      if (error.code === 'ENOENT') {
        throw new Error('tmux is missing: tools/install-deps web installs it');
      }
      throw error;
    }
  }

  key(name) {
    this.tmux('send-keys', '-t', 'host', name);
  }

  type(text) {
    this.tmux('send-keys', '-t', 'host', '-l', '--', text);
  }

  screen() {
    const rows = this.tmux('capture-pane', '-p', '-N', '-t', 'host').split('\n').slice(0, 25);
    const [x, y] = this.tmux('display-message', '-p', '-t', 'host', '#{cursor_x} #{cursor_y}')
      .trim().split(' ').map(Number);
    return { rows: rows.map((row) => row.padEnd(80)), cursor: { row: y + 1, column: x + 1 } };
  }

  async waitFor(predicate, what) {
    for (let tries = 0; tries < 200; ++tries) {
      const screen = this.screen();
      if (predicate(screen)) return screen;
      await new Promise((done) => setTimeout(done, 50));
    }
    throw new Error(`the host program never showed ${what}:\n${this.screen().rows.join('\n')}`);
  }

  waitForRow(row, text) {
    return this.waitFor((screen) => screen.rows[row - 1].startsWith(text), JSON.stringify(text));
  }

  waitForMatch(text) {
    return this.waitFor((screen) => screen.rows.some((row) => row.includes(text)),
                        JSON.stringify(text));
  }

  close() {
    try {
      this.tmux('kill-server');
    } catch {
      // already gone
    }
    rmSync(this.dir, { recursive: true, force: true });
  }
}
