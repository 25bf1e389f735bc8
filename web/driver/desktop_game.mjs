// The desktop game headless on the real clock (--headless --realtime --script -), driven one
// automation command at a time over its standard input, for checks where it meets a browser.
import { spawn } from 'node:child_process';
import readline from 'node:readline';

export class DesktopGame {
  // `args` go to the game after the headless ones (--relay, --data-dir, --resources, ...).
  constructor(program, args) {
    this.process = spawn(program, ['--headless', '--realtime', '--script', '-', ...args], {
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    this.log = [];
    this.answers = [];
    this.waiting = [];
    readline.createInterface({ input: this.process.stdout }).on('line', (line) => {
      const next = this.waiting.shift();
      if (next) next(line);
      else this.answers.push(line);
    });
    readline.createInterface({ input: this.process.stderr }).on('line', (line) => this.log.push(line));
    this.exited = new Promise((resolve) => this.process.on('exit', (code) => resolve(code)));
  }

  // One command; its JSON answer. The game answers each command with one line, in order.
  async command(line) {
    const answer = new Promise((resolve, reject) => {
      if (this.answers.length > 0) return resolve(this.answers.shift());
      this.waiting.push(resolve);
      this.exited.then((code) => reject(new Error(`the desktop game exited (${code}) before answering ${line}`)));
    });
    this.process.stdin.write(`${line}\n`);
    return JSON.parse(await answer);
  }

  // Lets `ms` of real time pass in the game (its frames run only inside advance).
  advance(ms) {
    return this.command(`advance ${ms}`);
  }

  async quit() {
    if (this.process.exitCode === null) {
      this.process.stdin.end('quit\n');
      const timer = setTimeout(() => this.process.kill('SIGKILL'), 5000);
      await this.exited;
      clearTimeout(timer);
    }
  }
}
