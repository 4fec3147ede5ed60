// The tray menu of a running app as the desktop's panel sees it: the StatusNotifierItem's menu,
// exported as com.canonical.dbusmenu on the app's bus name. Items are found by their labels (their
// numeric ids are not stable).
const APP_ID = 'com.keltoplan.desktop';
const ITEM_PATH = '/org/ayatana/NotificationItem/main';

/** The object path of the menu, read from the tray item's `Menu` property. */
export async function trayMenuPath(session) {
  const out = await session.run('gdbus', ['call', '--session', '--dest', APP_ID, '--object-path', ITEM_PATH,
    '--method', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'Menu']);
  const m = /objectpath '([^']+)'/.exec(out);
  if (!m) throw new Error(`no menu path in ${out}`);
  return m[1];
}

/** The tray item's properties the panel shows. */
export async function trayProperty(session, name) {
  return session.run('gdbus', ['call', '--session', '--dest', APP_ID, '--object-path', ITEM_PATH,
    '--method', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', name]);
}

/** Labels of the menu's items, in order, with their current ids. */
export async function trayMenuItems(session) {
  const path = await trayMenuPath(session);
  const out = await session.run('gdbus', ['call', '--session', '--dest', APP_ID, '--object-path', path,
    '--method', 'com.canonical.dbusmenu.GetLayout', '--', '0', '-1', '[]']);
  const items = [];
  for (const m of out.matchAll(/\((\d+), \{([^}]*)\}, (?:@av )?\[\]\)/g)) {
    const label = /'label': <'([^']*)'>/.exec(m[2]);
    if (label) items.push({ id: Number(m[1]), label: label[1].replace(/_/g, '') });
  }
  return { path, items };
}

/** Clicks the menu item with this label, as the panel would. */
export async function clickTrayItem(session, label) {
  const { path, items } = await trayMenuItems(session);
  const item = items.find((i) => i.label === label);
  if (!item) throw new Error(`no tray item "${label}" in ${JSON.stringify(items)}`);
  return session.run('gdbus', ['call', '--session', '--dest', APP_ID, '--object-path', path,
    '--method', 'com.canonical.dbusmenu.Event', '--', String(item.id), 'clicked', '<int32 0>', '0']).catch((e) => {
    // The app may quit before it answers the call.
    if (label !== 'Quit Kelto') throw e;
  });
}
