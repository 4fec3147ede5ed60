// The few document-store operations the account code needs: a user's document, users by e-mail,
// writing a user's whole document and adding a feedback note. Everything else about the store
// belongs to sync.
import { acct } from './account-state.js';

const USERS = 'users';
const FEEDBACK = 'feedback';

function _db() {
  if (!acct.db) throw Object.assign(new Error('The document store is not available'), { code: 'store/unavailable' });
  return acct.db;
}

/** The store's server-side timestamp marker. */
export function serverTimestamp() {
  return globalThis.firebase.firestore.FieldValue.serverTimestamp();
}

/** The data of `users/{uid}`, or null when it does not exist. */
export async function getUserDoc(uid) {
  const snap = await _db().collection(USERS).doc(uid).get();
  return snap.exists ? snap.data() : null;
}

/** Up to `limit` user documents whose `email` field equals `email`, as { id, data }. */
export async function usersByEmail(email, limit) {
  const q = await _db().collection(USERS).where('email', '==', email).limit(limit).get();
  return q.docs.map((d) => ({ id: d.id, data: d.data() }));
}

/** Replaces `users/{uid}` with `data`. */
export async function setUserDoc(uid, data) {
  await _db().collection(USERS).doc(uid).set(data);
}

/** Adds one feedback document. */
export async function addFeedback(doc) {
  await _db().collection(FEEDBACK).add(doc);
}
