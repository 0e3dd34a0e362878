import { useAppStore } from "../shell/store";
import { UserProfileButton } from "./UserProfileButton";

/** The title bar's account button, bound to the root state. */
export function AccountButtonSlot() {
  const user = useAppStore((s) => s.auth.user);
  const setShowLoginModal = useAppStore((s) => s.setShowLoginModal);
  return <UserProfileButton user={user} onOpenLogin={() => setShowLoginModal(true)} />;
}
