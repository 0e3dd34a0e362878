// The sign-in gate of the translate runs: true when someone is signed in.
import type { AppState } from "../../shell/store";

export async function ensureSignedIn(get: () => AppState): Promise<boolean> {
  return get().auth.session !== null;
}
