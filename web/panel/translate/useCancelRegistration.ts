// The work panel registers its cancel with the App while it exists.
import { useEffect } from "react";
import { useAppStoreApi } from "../../shell/store";

export function useCancelRegistration(): void {
  const store = useAppStoreApi();
  useEffect(() => {
    const { registerCancelHandler, handleCancel } = store.getState();
    registerCancelHandler(handleCancel);
    return () => {
      if (store.getState().cancelHandler === handleCancel) store.getState().registerCancelHandler(null);
    };
  }, [store]);
}
