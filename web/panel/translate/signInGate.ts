// The sign-in gate of the translate runs: true when someone is signed in, else the sign-in dialog opens.
import type { AppState } from "../../shell/store";

export async function ensureSignedIn(get: () => AppState): Promise<boolean> {
  return get().ensureSignedIn();
}
