echo e2e pending
