// A player's steps through the screens, the same for either game a check drives: the page's
// (browserPlayer in page_game.mjs) or a headless desktop game's. A player has
// { name, state(), tap(object), records(), idle() }: its scene and state as the automation's
// inspect shows them, a tap by name (false when nothing of that name shows), its record store's
// duels, and a pause in which its clock moves on.

// Resolves to the first state for which `condition` holds; fails after `timeout` ms.
export async function until(player, condition, what, timeout) {
  const until = Date.now() + timeout;
  for (;;) {
    const state = await player.state();
    if (condition(state)) return state;
    if (Date.now() > until) throw new Error(`${player.name}: timed out waiting for ${what} (${JSON.stringify(state)})`);
    await player.idle();
  }
}

// Taps `object` once `scene` has shown for longer than its fade with its input open; resolves
// to the state the tap was made on.
export async function tapWhenOpen(player, scene, object) {
  let since = 0;
  const state = await until(player, (s) => {
    if (s.scene !== scene) return (since = 0), false;
    since ||= Date.now();
    return Date.now() - since > 400 && (s.turnState ?? 'on') === 'on' && (s.inputGate ?? 'on') === 'on';
  }, `${object} on ${scene}`, 30000);
  for (const until = Date.now() + 5000; !(await player.tap(object)); await player.idle()) {
    if (Date.now() > until) throw new Error(`${player.name}: no ${object} to tap on ${scene}`);
  }
  return state;
}

// Taps `object` until `done` holds, giving each tap a moment to be taken: a page takes a click
// in its next frame, and a second click on a card would put it back.
export async function tapUntil(player, object, done) {
  const until = Date.now() + 10000;
  while (Date.now() < until) {
    if (await player.tap(object)) {
      for (const settled = Date.now() + 1000; Date.now() < settled; await player.idle()) {
        if (done(await player.state())) return;
      }
    } else {
      await player.idle();
    }
  }
  throw new Error(`${player.name}: tapping ${object} did not take`);
}

// Plays the duel on `scene` turn by turn until it is over: the three cards `pick(state)` names
// (positions 1..5) and Done, every turn once it opens; `onTurn(turns)` runs after each turn.
// Resolves to the turns played and the state the duel ended on.
export async function playDuel(player, scene, pick, onTurn = async () => {}) {
  const over = (s) => s.scene !== scene || s.phase === 'ended' || s.phase === 'lost';
  for (let turns = 0; ;) {
    const s = await until(player, (t) => over(t) || (t.phase === 'playerTurn' && t.turnState === 'on'),
      'a turn or the end', 60000);
    if (over(s)) return { turns, end: s };
    for (const [picked, position] of pick(s).entries()) {
      await tapUntil(player, `card${position}`, (t) => (t.picks?.selections ?? 0) > picked);
    }
    await tapUntil(player, 'doneHitZone', (t) => t.phase !== 'playerTurn');
    turns += 1;
    await onTurn(turns);
    if (turns > 40) throw new Error(`${player.name}: the duel did not end in 40 turns`);
  }
}
