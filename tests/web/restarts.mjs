// Runs of the program one after another in one page, each to its end by F3 and a key, then
// "Start again": the page tests and the benchmark both run it in the page (page.evaluate), so
// it takes nothing from this module's scope. Gives null when every run began and ended with
// status 0, and the page's account of the first that did not otherwise.
export async function runAndStartAgain(n) {
  const terminal = window.talvexor.terminal;
  const row = (y) => terminal.buffer.active.getLine(y).translateToString(true);
  const until = (predicate) => new Promise((resolve) => {
    if (predicate()) return resolve();
    const listening = terminal.onWriteParsed(() => {
      if (!predicate()) return;
      listening.dispose();
      resolve();
    });
  });
  // The menu, or the end of a run that could not start.
  const menu = async () => {
    const shown = until(() => row(1).includes('Select by pressing')).then(() => true);
    return Promise.race([shown, window.talvexor.exited.then(() => false)]);
  };
  for (let i = 0; i < n; ++i) {
    if (!await menu()) return `run ${i + 1}: ${document.getElementById('end').textContent}`;
    terminal.input('\x1bOR', true);  // F3
    await until(() => row(16).includes('courtesy'));
    terminal.input('x', true);
    const status = await window.talvexor.exited;
    if (status !== 0) return `run ${i + 1}: status ${status}, ${document.getElementById('end').textContent}`;
    document.getElementById('restart').click();
  }
  return await menu() ? null : document.getElementById('end').textContent;
}
